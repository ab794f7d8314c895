#pragma once

// Measurements of the engine alone, compiled twice: once against the exact-math engine and once against
// the fast one (Medir.cpp), so that one run of the benchmark prints both side by side.

namespace quibador
{
struct MedidaEtapas
{
    static constexpr int MAXIMO = 24;
    int numEtapas = 0;
    const char* nomes[MAXIMO] {};
    double nsPorAmostra[MAXIMO] {}; // average cost of each stage per output sample
    double nsTotal = 0.0;           // the same run, sum of the stages
};

#define QUIBADOR_MEDIDAS(ns)                                                                                 \
    inline namespace ns                                                                                      \
    {                                                                                                        \
    /* Real-time factor (audio seconds per CPU second) of `compassos` bars of a program at a rate, the */    \
    /* engine driven as processBlock drives it in blocks of `bloco` samples; best of `repeticoes` runs. */   \
    double fatorTempoReal (int programa, bool faixa, double taxa, int compassos, int bloco, int repeticoes); \
    /* Cost per sample of each stage (and of the sequencer's clock) over the same render, run by run. */     \
    MedidaEtapas custoEtapas (int programa, bool faixa, double taxa, int compassos);                         \
    const char* nomeMatematica();                                                                            \
    }

QUIBADOR_MEDIDAS (exata)
QUIBADOR_MEDIDAS (rapida)
} // namespace quibador
