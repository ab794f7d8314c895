#pragma once

#include "ArquivoMidi.h"
#include "../engine/Notas.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace quibador
{
// Collects the notes the engine reports while a render runs (its note list, block by block, with sample
// positions counted from position 0 of the song) and makes the MIDI file of them: each note at the tick of its sample, the
// conductor from the state the song was played with. Off the audio thread only (it allocates).
class Partitura
{
public:
    Partitura (double bpm, double taxa);

    // The tracks of the file, in the mixer's order: the three drums share one.
    enum Faixa
    {
        FAIXA_BATERIA,
        FAIXA_BAIXO,
        FAIXA_ARPEJO,
        FAIXA_MELODIA,
        FAIXA_PAD,
        NUM_FAIXAS
    };
    static Faixa faixaDe (Parte parte);

    // The notes the engine reported in a block that starts at sample `inicioBloco` of the song.
    void ler (const ListaNotas& notas, int64_t inicioBloco);

    // One note starting (`liga`) or ending on a voice of a part, at a sample of the song.
    void nota (const EventoNota& evento, int64_t amostra);

    // The file of the first `compassos` bars, with key, scale, progression and arrangement as the raw
    // 0..1 values of their parameters. Notes still sounding at the end end there.
    ArquivoMidi arquivo (int compassos, float key, float scale, float progressao, float arranjo) const;

    // Notes started so far on a track.
    int notas (Faixa faixa) const;

    static const char* const NOMES[NUM_FAIXAS];
    static const int PROGRAMAS[NUM_FAIXAS];

private:
    double bpm, taxa;
    std::array<ArquivoMidi::Faixa, NUM_FAIXAS> faixas;
    // Per part and voice (the pad has four), the index of the note it still sounds in its track, or -1.
    std::array<std::array<int32_t, 4>, NUM_PARTES> soando;
    // The band's chords as the engine set them (tick, degree): every bar's, and the left hand's.
    std::vector<std::pair<int64_t, int32_t>> acordes;
};
} // namespace quibador
