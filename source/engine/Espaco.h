#pragma once

#include "Variante.h"

#include <cstdint>
#include <vector>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
// The room: four allpass diffusers in series feeding an eight-line feedback delay network mixed through
// a Householder matrix, with one-pole damping in every loop. Mono in, stereo out.
class Espaco
{
public:
    std::vector<float> linhas[8];
    std::vector<float> difusores[4];
    uint64_t posLinha[8] {};
    uint64_t posDifusor[4] {};
    float amortecido[8] {};
    float ganhoLinha[8] {};
    float tempoAtual = -1.0f;
    float sampleRate = 48000.0f;

    // Line and diffuser lengths in seconds.
    static constexpr double TEMPOS_LINHA[8] = { 0.0431, 0.0497, 0.0563, 0.0639, 0.0713, 0.0791, 0.0877, 0.0973 };
    static constexpr double TEMPOS_DIFUSOR[4] = { 0.0047, 0.0036, 0.0127, 0.0093 };

    // Length in samples of a delay of t seconds at the current rate.
    int comprimento (double t) const { return int (double (sampleRate) * t) + 1; }

    void prepare (float taxa);

    // One sample: input x, decay time in seconds (60 dB), stereo out.
    void tick (float x, float tempoDecaimento, float& esquerda, float& direita);

    // n samples: the same bits as n ticks, each stage over up to BLOCO samples at a time.
    void processar (const float* entrada, float tempoDecaimento, float* esquerda, float* direita, int n);
    static constexpr int BLOCO = 64;
};
} // namespace QUIBADOR_MOTOR
} // namespace quibador
