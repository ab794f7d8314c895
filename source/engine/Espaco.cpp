#include "Espaco.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
namespace
{
typedef float V8 __attribute__ ((vector_size (32)));

// The eight lines at once: damping, the Householder mix (each line minus a quarter of the sum) and
// the input, alternating in sign.
__attribute__ ((always_inline)) inline void
    redeVetorial (const float (&saida)[8], float (&amortecido)[8], const float (&ganho)[8], float x, float (&escrita)[8])
{
    V8 a, s, g;
    std::memcpy (&a, amortecido, sizeof a);
    std::memcpy (&s, saida, sizeof s);
    std::memcpy (&g, ganho, sizeof g);
    a += (s - a) * 0.45f;
    const float m = 0.25f * (((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7])));
    const V8 sinal { -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f };
    const V8 w = g * (a - m) + sinal * x;
    std::memcpy (amortecido, &a, sizeof a);
    std::memcpy (escrita, &w, sizeof w);
}

// Built for the SSE2 baseline and for AVX2; the processor's own is chosen once, when the library loads
// (the results are the same bits).
typedef void (*FuncaoRede) (const float (&)[8], float (&)[8], const float (&)[8], float, float (&)[8]);

void redeSse2 (const float (&saida)[8], float (&amortecido)[8], const float (&ganho)[8], float x, float (&escrita)[8])
{
    redeVetorial (saida, amortecido, ganho, x, escrita);
}

#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) void redeAvx2 (const float (&saida)[8], float (&amortecido)[8], const float (&ganho)[8],
                                                 float x, float (&escrita)[8])
{
    redeVetorial (saida, amortecido, ganho, x, escrita);
}

FuncaoRede escolherRede()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? redeAvx2 : redeSse2;
}
#else
FuncaoRede escolherRede() { return redeSse2; }
#endif

const FuncaoRede rede = escolherRede();
} // namespace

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
    for (int k = 0; k < 8; ++k)
        saida[k] = linhas[k][posLinha[k]];
    float escrita[8];
    rede (saida, amortecido, ganhoLinha, x, escrita);
    for (int k = 0; k < 8; ++k)
    {
        linhas[k][posLinha[k]] = escrita[k];
        if (++posLinha[k] == linhas[k].size())
            posLinha[k] = 0;
    }

    esquerda = 0.35f * (saida[0] - saida[2] + saida[4] - saida[6]);
    direita = 0.35f * (saida[1] - saida[3] + saida[5] - saida[7]);
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
