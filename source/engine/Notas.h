#pragma once

#include "Variante.h"

#include <cstdint>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
// The parts whose notes leave the engine. The drums are three parts (one-shot sounds), the pad one part
// of four voices.
enum Parte : uint8_t
{
    PARTE_BUMBO,
    PARTE_CAIXA,
    PARTE_CHIMBAL,
    PARTE_BAIXO,
    PARTE_ARPEJO,
    PARTE_MELODIA,
    PARTE_PAD,
    NUM_PARTES
};

// General MIDI drum notes: kick, snare, closed and open hi-hat.
constexpr uint8_t NOTA_BUMBO = 36, NOTA_CAIXA = 38, NOTA_CHIMBAL = 42, NOTA_CHIMBAL_ABERTO = 46;

// The MIDI channel (1..16) of each part: drums 10, bass 2, arpeggio 3, melody 4, pad 5.
constexpr int CANAIS_PARTES[NUM_PARTES] = { 10, 10, 10, 2, 3, 4, 5 };

// Velocity of the notes whose voice has no level of its own (bass, arpeggio, melody, pad).
constexpr uint8_t VELOCIDADE_FIXA = 100;

// One note starting or ending, at a sample of the current block.
struct EventoNota
{
    int32_t amostra = 0; // sample position inside the block
    Parte parte = PARTE_BUMBO;
    uint8_t voz = 0;        // the pad's voice 0..3; 0 for the other parts
    uint8_t nota = 0;       // MIDI note number
    uint8_t velocidade = 0; // 1..127 on a note-on, 0 on a note-off
    bool liga = false;      // true: note-on; false: note-off
};

// The band's chord set at a sample of the current block: a bar's chord, or the left hand's.
struct MudancaAcorde
{
    int32_t amostra = 0;
    int32_t grau = 0; // chord root degree
};

// The notes the engine starts and ends in one block, in the order it decides them, and which note each
// voice has reported as sounding, so that every reported note-on gets exactly one note-off. Fixed size,
// never allocates. When the list is nearly full, further note-ons of the block are dropped (their voice
// then reports nothing until its next note), and the room left is kept for the note-offs of what sounds.
class ListaNotas
{
public:
    // Worst case of one block of 4096 samples at 8 kHz and tempo 1000: 35 sixteenths of at most 12 events
    // (three drums and three voices, each an off and an on) plus four bar changes of 8 pad events. An
    // incoming note flood may still fill it; then note-ons are dropped.
    static constexpr int CAPACIDADE = 1024;
    // Voices that can sound at once: three drums, bass, arpeggio, melody and the four pad voices.
    static constexpr int NUM_VOZES = 10;

    // Where in the block what is reported next happens; set by whoever runs the engine, sample by sample.
    int32_t amostra = 0;

    // A new block: the events go, what sounds stays.
    void limpar()
    {
        tamanho = 0;
        numAcordes = 0;
        amostra = 0;
    }

    // A fresh engine: nothing sounds any more, nothing is reported.
    void reiniciar()
    {
        limpar();
        for (auto& n : soando)
            n = -1;
    }

    // Starts a note on a voice, ending first the note that voice still sounds.
    void ligar (Parte parte, int voz, int nota, int velocidade)
    {
        desligar (parte, voz);
        if (nota < 0 || nota > 127 || tamanho >= CAPACIDADE - NUM_VOZES)
            return;
        velocidade = velocidade < 1 ? 1 : velocidade > 127 ? 127
                                                           : velocidade;
        eventos[tamanho++] = { amostra, parte, uint8_t (voz), uint8_t (nota), uint8_t (velocidade), true };
        soando[indice (parte, voz)] = int8_t (nota);
    }

    // Ends the note the voice sounds, if it reported one.
    void desligar (Parte parte, int voz = 0)
    {
        auto& n = soando[indice (parte, voz)];
        if (n < 0)
            return;
        if (tamanho < CAPACIDADE)
            eventos[tamanho++] = { amostra, parte, uint8_t (voz), uint8_t (n), 0, false };
        n = -1;
    }

    void desligarTodas()
    {
        for (int p = 0; p < NUM_PARTES; ++p)
            for (int v = 0; v < (p == PARTE_PAD ? 4 : 1); ++v)
                desligar (Parte (p), v);
    }

    // The band's chord is set (at every bar, and when the left hand changes it).
    void mudarAcorde (int grau)
    {
        if (numAcordes < CAPACIDADE_ACORDES)
            acordes[numAcordes++] = { amostra, grau };
    }
    int numMudancas() const { return numAcordes; }
    const MudancaAcorde& mudanca (int i) const { return acordes[i]; }

    // The note the voice sounds as reported, or -1.
    int soa (Parte parte, int voz = 0) const { return soando[indice (parte, voz)]; }

    int numEventos() const { return tamanho; }
    const EventoNota& operator[] (int i) const { return eventos[i]; }
    const EventoNota* begin() const { return eventos; }
    const EventoNota* end() const { return eventos + tamanho; }

    // The velocity of a level 0..1.
    static int velocidade (float nivel) { return int (nivel * 127.0f + 0.5f); }

private:
    static int indice (Parte parte, int voz) { return parte == PARTE_PAD ? PARTE_PAD + (voz & 3) : parte; }

    EventoNota eventos[CAPACIDADE] {};
    int tamanho = 0;
    // A block of 4096 samples at 8 kHz and tempo 1000 holds about two bars: a chord a beat is far less.
    static constexpr int CAPACIDADE_ACORDES = 64;
    MudancaAcorde acordes[CAPACIDADE_ACORDES] {};
    int numAcordes = 0;
    int8_t soando[NUM_VOZES] { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
};
} // namespace QUIBADOR_MOTOR
} // namespace quibador
