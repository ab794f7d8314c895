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

// The eight lines at once over n samples (saida and escrita: eight values per sample): damping, the
// Householder mix (each line minus a quarter of the sum) and the input, alternating in sign.
__attribute__ ((always_inline)) inline void redeVetorial (const float (*saida)[8], float (&amortecido)[8], const float (&ganho)[8],
                                                          const float* x, float (*escrita)[8], int n)
{
    V8 a, g;
    std::memcpy (&a, amortecido, sizeof a);
    std::memcpy (&g, ganho, sizeof g);
    const V8 sinal { -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f };
    for (int i = 0; i < n; ++i)
    {
        V8 s;
        std::memcpy (&s, saida[i], sizeof s);
        a += (s - a) * 0.45f;
        const float m = 0.25f * (((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7])));
        const V8 w = g * (a - m) + sinal * x[i];
        std::memcpy (escrita[i], &w, sizeof w);
    }
    std::memcpy (amortecido, &a, sizeof a);
}

// Built for the SSE2 baseline and for AVX2; the processor's own is chosen once, when the library loads
// (the results are the same bits).
typedef void (*FuncaoRede) (const float (*)[8], float (&)[8], const float (&)[8], const float*, float (*)[8], int);

void redeSse2 (const float (*saida)[8], float (&amortecido)[8], const float (&ganho)[8], const float* x, float (*escrita)[8], int n)
{
    redeVetorial (saida, amortecido, ganho, x, escrita, n);
}

#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) void redeAvx2 (const float (*saida)[8], float (&amortecido)[8], const float (&ganho)[8],
                                                 const float* x, float (*escrita)[8], int n)
{
    redeVetorial (saida, amortecido, ganho, x, escrita, n);
}

FuncaoRede escolherRede()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? redeAvx2 : redeSse2;
}
#else
FuncaoRede escolherRede()
{
    return redeSse2;
}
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

    // In pieces no longer than the shortest line: then no sample of a piece reads what the piece wrote.
    const int maior = int (std::min<size_t> (BLOCO, linhas[0].size()));
    for (int inicio = 0; inicio < n; inicio += maior)
    {
        const int m = std::min (maior, n - inicio);
        float x[BLOCO];
        std::copy (entrada + inicio, entrada + inicio + m, x);

        // Each diffuser over the whole piece, one after the other.
        for (int k = 0; k < 4; ++k)
        {
            auto& b = difusores[k];
            size_t p = size_t (posDifusor[k]);
            for (int i = 0; i < m; ++i)
            {
                const float y = b[p] - 0.62f * x[i];
                b[p] = x[i] + 0.62f * y;
                if (++p == b.size())
                    p = 0;
                x[i] = y;
            }
            posDifusor[k] = p;
        }

        float saida[BLOCO][8];
        for (int k = 0; k < 8; ++k)
        {
            const float* linha = linhas[k].data();
            size_t p = size_t (posLinha[k]);
            for (int i = 0; i < m; ++i)
            {
                saida[i][k] = linha[p];
                if (++p == linhas[k].size())
                    p = 0;
            }
        }
        float escrita[BLOCO][8];
        rede (saida, amortecido, ganhoLinha, x, escrita, m);
        for (int k = 0; k < 8; ++k)
        {
            float* linha = linhas[k].data();
            size_t p = size_t (posLinha[k]);
            for (int i = 0; i < m; ++i)
            {
                linha[p] = escrita[i][k];
                if (++p == linhas[k].size())
                    p = 0;
            }
            posLinha[k] = p;
        }

        for (int i = 0; i < m; ++i)
        {
            esquerda[inicio + i] = 0.35f * (saida[i][0] - saida[i][2] + saida[i][4] - saida[i][6]);
            direita[inicio + i] = 0.35f * (saida[i][1] - saida[i][3] + saida[i][5] - saida[i][7]);
        }
    }
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
