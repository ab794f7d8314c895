#pragma once

#include "../engine/Notas.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Live MIDI out: turns the engine's reported notes of one block into MIDI messages at their samples, each
// part on its own channel. It remembers which notes it has sent on, so that it never sends an off for a
// note it did not start, a second on for a note already on (it ends it first), and can end everything at
// once (switched off, bypassed, engine reset). Audio thread only; writes into the host's buffer, whose
// storage the framework keeps between blocks.
class SaidaMidi
{
public:
    // Writes the block's notes into `midi` (already cleared of the input), sample positions clamped into
    // the block. With `cortar`, every note still on is ended at the block's first sample before the block's
    // own notes; switched off (`ligada` false) nothing else is written.
    void escrever (const quibador::ListaNotas& notas, bool ligada, bool cortar, int numAmostras, juce::MidiBuffer& midi);

    // Ends every note still on, at `amostra`.
    void desligarTodas (juce::MidiBuffer& midi, int amostra);

    int numSoando() const { return soando; }

private:
    void ligar (int canal, int nota, int velocidade, int amostra, juce::MidiBuffer& midi);
    void desligar (int canal, int nota, int amostra, juce::MidiBuffer& midi);

    bool ligadas[16][128] {};
    int soando = 0;
};
