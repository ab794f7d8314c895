#pragma once

// The song of a factory program rendered by the engine alone, the way processBlock drives it, compiled
// once per math build (Cancao.cpp): the accuracy test compares the two sample by sample.

#include <cstdint>
#include <vector>

namespace quibador
{
namespace teste
{
struct Cancao
{
    std::vector<float> esquerda, direita;
    // What the sequencer decided, read after every block: positions, counters, glitch slices, pitches.
    std::vector<int64_t> decisoes;
};
} // namespace teste

#define QUIBADOR_CANCAO(ns)                                                                                 \
    inline namespace ns                                                                                     \
    {                                                                                                       \
    /* `compassos` bars of program `programa`'s song ("Faixa") at 120 BPM, in blocks of `bloco` samples; */ \
    /* `semGlitch`: with its glitch at 0; `amostraPorAmostra`: clock and process sample by sample */        \
    /* instead of in runs; `girando`: brightness, resonance and feel turned at every block (in steps). */   \
    teste::Cancao cantar (int programa, double taxa, int compassos, int bloco, bool semGlitch = false,      \
                          bool amostraPorAmostra = false, bool girando = false);                            \
    }

QUIBADOR_CANCAO (exata)
QUIBADOR_CANCAO (rapida)
} // namespace quibador
