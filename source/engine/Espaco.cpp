#include "Espaco.h"

#include "LarguraVetorial.h"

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

// The eight lines at once over n samples, read and written in place (linhas: each line at its read and
// write position, with n samples before its end): damping, the Householder mix (each line minus a
// quarter of the sum) and the input, alternating in sign; the stereo output taps the lines as read.
__attribute__ ((always_inline)) inline void redeVetorial (float* const* linhas, float (&amortecido)[8], const float (&ganho)[8],
                                                          const float* x, float* esquerda, float* direita, int n)
{
    float* const l0 = linhas[0];
    float* const l1 = linhas[1];
    float* const l2 = linhas[2];
    float* const l3 = linhas[3];
    float* const l4 = linhas[4];
    float* const l5 = linhas[5];
    float* const l6 = linhas[6];
    float* const l7 = linhas[7];
    V8 a, g;
    std::memcpy (&a, amortecido, sizeof a);
    std::memcpy (&g, ganho, sizeof g);
    const V8 sinal { -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f };
    for (int i = 0; i < n; ++i)
    {
        const V8 s { l0[i], l1[i], l2[i], l3[i], l4[i], l5[i], l6[i], l7[i] };
        a += (s - a) * 0.45f;
        const float m = 0.25f * (((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7])));
        const V8 w = g * (a - m) + sinal * x[i];
        l0[i] = w[0];
        l1[i] = w[1];
        l2[i] = w[2];
        l3[i] = w[3];
        l4[i] = w[4];
        l5[i] = w[5];
        l6[i] = w[6];
        l7[i] = w[7];
        esquerda[i] = 0.35f * (s[0] - s[2] + s[4] - s[6]);
        direita[i] = 0.35f * (s[1] - s[3] + s[5] - s[7]);
    }
    std::memcpy (amortecido, &a, sizeof a);
}

// The SSE2 and AVX2 copies (LarguraVetorial.h).
typedef void (*FuncaoRede) (float* const*, float (&)[8], const float (&)[8], const float*, float*, float*, int);

void redeSse2 (float* const* linhas, float (&amortecido)[8], const float (&ganho)[8], const float* x, float* esquerda,
               float* direita, int n)
{
    redeVetorial (linhas, amortecido, ganho, x, esquerda, direita, n);
}

#if QUIBADOR_COM_AVX2
QUIBADOR_AVX2 void redeAvx2 (float* const* linhas, float (&amortecido)[8], const float (&ganho)[8], const float* x,
                             float* esquerda, float* direita, int n)
{
    redeVetorial (linhas, amortecido, ganho, x, esquerda, direita, n);
}

const FuncaoRede rede = escolherLargura<FuncaoRede> (redeSse2, redeAvx2);
#else
const FuncaoRede rede = redeSse2;
#endif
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
    processar (&x, tempoDecaimento, &esquerda, &direita, 1);
}

void Espaco::processar (const float* entrada, float tempoDecaimento, float* esquerda, float* direita, int n)
{
    if (tempoDecaimento != tempoAtual)
    {
        tempoAtual = tempoDecaimento;
        for (int k = 0; k < 8; ++k)
            ganhoLinha[k] = std::pow (10.0f, -3.0f * float (linhas[k].size()) / (tempoDecaimento * sampleRate));
    }

    // In pieces of up to BLOCO samples; within a piece, each stage goes in stretches that end where one of
    // its delay lines wraps, so that the inner loops need no test.
    for (int inicio = 0; inicio < n; inicio += BLOCO)
    {
        const int m = std::min (BLOCO, n - inicio);
        float x[BLOCO];
        std::copy (entrada + inicio, entrada + inicio + m, x);

        // Each diffuser over the whole piece, one after the other.
        for (int k = 0; k < 4; ++k)
        {
            float* const b = difusores[k].data();
            const size_t tamanho = difusores[k].size();
            size_t p = size_t (posDifusor[k]);
            for (int i = 0; i < m;)
            {
                const int trecho = int (std::min<size_t> (size_t (m - i), tamanho - p));
                float* const bp = b + p;
                float* const xi = x + i;
                for (int j = 0; j < trecho; ++j)
                {
                    const float y = bp[j] - 0.62f * xi[j];
                    bp[j] = xi[j] + 0.62f * y;
                    xi[j] = y;
                }
                i += trecho;
                p += size_t (trecho);
                if (p == tamanho)
                    p = 0;
            }
            posDifusor[k] = p;
        }

        // The network: each line is read, then written at the same place, sample after sample.
        for (int i = 0; i < m;)
        {
            size_t trecho = size_t (m - i);
            float* linha[8];
            for (int k = 0; k < 8; ++k)
            {
                trecho = std::min (trecho, linhas[k].size() - posLinha[k]);
                linha[k] = linhas[k].data() + posLinha[k];
            }
            rede (linha, amortecido, ganhoLinha, x + i, esquerda + inicio + i, direita + inicio + i, int (trecho));
            for (int k = 0; k < 8; ++k)
            {
                posLinha[k] += trecho;
                if (posLinha[k] == linhas[k].size())
                    posLinha[k] = 0;
            }
            i += int (trecho);
        }
    }
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
