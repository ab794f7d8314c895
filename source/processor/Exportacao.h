#pragma once

#include "../midi/ArquivoMidi.h"

#include <string>

class QuibadorProcessor;

// The song as MIDI, made offline from a copy of the processor's current state (the 23 parameters and the
// melody): a fresh engine runs its sequencer alone, without synthesis, from position 0 for `compassos`
// bars at `bpm`, block by block as a host would, and every note it reports goes into the file at the tick
// of its sample. Message thread or any other thread but the audio thread (it allocates).
struct PedidoMidi
{
    int compassos = 4;
    bool faixa = false; // the arrangement: the 32-bar song ("Faixa") or the loop
    double bpm = 120.0;
    double taxa = 48000.0;
    int bloco = 512;
};

quibador::ArquivoMidi exportarMidi (const QuibadorProcessor& processador, const PedidoMidi& pedido);

// The same written to a file, atomically; false with a message in `erro` when it could not be written.
bool exportarMidi (const QuibadorProcessor& processador, const PedidoMidi& pedido, const std::string& caminho,
                   std::string& erro);
