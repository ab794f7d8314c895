#include "Espaco.h"

#include <algorithm>
#include <cmath>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
void Espaco::prepare (float taxa)
{
    sampleRate = taxa;
    tempoAtual = -1.0f;
    for (int k = 0; k < 8; ++k)
    {
        linhas[k].assign (size_t (comprimento (TEMPOS_LINHA[k])), 0.0f);
        posLinha[k] = 0;
        amortecido[k] = 0.0f;
    }
    for (int k = 0; k < 4; ++k)
    {
        difusores[k].assign (size_t (comprimento (TEMPOS_DIFUSOR[k])), 0.0f);
        posDifusor[k] = 0;
    }
}

void Espaco::tick (float x, float tempoDecaimento, float& esquerda, float& direita)
{
    if (tempoDecaimento != tempoAtual)
    {
        tempoAtual = tempoDecaimento;
        for (int k = 0; k < 8; ++k)
            ganhoLinha[k] = std::pow (10.0f, -3.0f * float (linhas[k].size()) / (tempoDecaimento * sampleRate));
    }

    for (int k = 0; k < 4; ++k)
    {
        auto& b = difusores[k];
        auto& p = posDifusor[k];
        const float y = b[p] - 0.62f * x;
        b[p] = x + 0.62f * y;
        if (++p == b.size())
            p = 0;
        x = y;
    }

    float saida[8];
    float soma = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        saida[k] = linhas[k][posLinha[k]];
        amortecido[k] += (saida[k] - amortecido[k]) * 0.45f;
        soma += amortecido[k];
    }
    const float m = 0.25f * soma;

    for (int k = 0; k < 8; ++k)
    {
        const float sinal = (k & 1) ? 0.5f : -0.5f;
        linhas[k][posLinha[k]] = ganhoLinha[k] * (amortecido[k] - m) + sinal * x;
        if (++posLinha[k] == linhas[k].size())
            posLinha[k] = 0;
    }

    esquerda = 0.35f * (saida[0] - saida[2] + saida[4] - saida[6]);
    direita = 0.35f * (saida[1] - saida[3] + saida[5] - saida[7]);
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
