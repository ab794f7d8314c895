#pragma once

#include "ArquivoMidi.h"

#include <array>
#include <cstdint>

namespace quibador
{
// The parts as the file has them, in the mixer's order.
enum ParteMidi
{
    PARTE_BATERIA, PARTE_BAIXO, PARTE_ARPEJO, PARTE_MELODIA, PARTE_PAD, NUM_PARTES_MIDI
};

// Collects the notes the engine reports while a render runs (starts and ends at sample positions counted
// from position 0 of the song) and makes the MIDI file of them: each note at the tick of its sample, the
// conductor from the state the song was played with. Off the audio thread only (it allocates).
class Partitura
{
public:
    Partitura (double bpm, double taxa);

    // A note of a part starts (velocidade > 0) or ends (velocidade 0) at a sample.
    void nota (int parte, int nota, int velocidade, int64_t amostra);

    // The file of the first `compassos` bars, with key, scale, progression and arrangement as the raw
    // 0..1 values of their parameters. Notes still sounding at the end end there.
    ArquivoMidi arquivo (int compassos, float key, float scale, float progressao, float arranjo) const;

    // Notes started so far, per part.
    int notas (int parte) const;

    static const char* const NOMES[NUM_PARTES_MIDI];
    static const int CANAIS[NUM_PARTES_MIDI];
    static const int PROGRAMAS[NUM_PARTES_MIDI];

private:
    double bpm, taxa;
    std::array<ArquivoMidi::Faixa, NUM_PARTES_MIDI> faixas;
    // Per part and pitch, the index of the note still sounding, or -1.
    std::array<std::array<int32_t, 128>, NUM_PARTES_MIDI> soando;
};
} // namespace quibador
