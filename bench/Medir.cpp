// Compiled once per engine build (see Medir.h and bench/CMakeLists.txt).
#include "Medir.h"

#include "engine/Matematica.h"
#include "engine/Quibador.h"
#include "processor/Programas.h"

#include <x86intrin.h>

#include <algorithm>
#include <ctime>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
namespace
{
double cpu()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

// An engine with a program's sound and track, prepared at a rate.
void preparar (Quibador& m, int programa, bool faixa, double taxa)
{
    float valores[NUM_PARAMS];
    Step passos[NUM_PASSOS];
    valoresPrograma (programa, valores, passos);
    valores[P_ARRANJO] = faixa ? 1.0f : 0.0f;
    for (int i = 0; i < NUM_PARAMS; ++i)
        m.*PARAMS[i].entrada = valores[i];
    std::copy (std::begin (passos), std::end (passos), m.passos);
    m.prepare (taxa);
}

float volatile sumidouro;
} // namespace

const char* nomeMatematica() { return mat::NOME; }

double fatorTempoReal (int programa, bool faixa, double taxa, int compassos, int bloco, int repeticoes)
{
    const double ppqPorAmostra = 120.0 / 60.0 / taxa;
    const int total = int (compassos * 4 / ppqPorAmostra);
    double melhor = 1e30;
    for (int r = 0; r < repeticoes; ++r)
    {
        Quibador m;
        preparar (m, programa, faixa, taxa);
        float soma = 0.0f;
        const double inicio = cpu();
        for (int i = 0; i < total; i += bloco)
        {
            m.derivar();
            m.bpm = 120.0f;
            const int fim = std::min (total, i + bloco);
            for (int j = i; j < fim; ++j)
            {
                m.clock (j * ppqPorAmostra);
                float l, d;
                m.process (l, d);
                soma += l + d;
            }
        }
        melhor = std::min (melhor, cpu() - inicio);
        sumidouro = soma;
    }
    return total / taxa / melhor;
}

MedidaEtapas custoEtapas (int programa, bool faixa, double taxa, int compassos)
{
    Quibador m;
    preparar (m, programa, faixa, taxa);
    const double ppqPorAmostra = 120.0 / 60.0 / taxa;
    const int total = int (compassos * 4 / ppqPorAmostra);

    // Time stamp counter between stages; its own cost is measured and taken off.
    uint64_t ciclos[Quibador::NUM_ETAPAS + 1] {};
    uint64_t vazio = ~uint64_t (0);
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t a = __rdtsc();
        const uint64_t b = __rdtsc();
        vazio = std::min (vazio, b - a);
    }

    float soma = 0.0f;
    const double inicio = cpu();
    const uint64_t tscInicio = __rdtsc();
    for (int i = 0; i < total; ++i)
    {
        if (i % 512 == 0)
            m.derivar();
        uint64_t antes = __rdtsc();
        m.clock (i * ppqPorAmostra);
        uint64_t agora = __rdtsc();
        ciclos[Quibador::NUM_ETAPAS] += agora - antes;
        antes = agora;
        float l, d;
        m.processar (l, d, [&] (Quibador::Etapa e) {
            agora = __rdtsc();
            ciclos[e] += agora - antes;
            antes = agora;
        });
        soma += l + d;
    }
    const double segundos = cpu() - inicio;
    const double nsPorCiclo = segundos * 1e9 / double (__rdtsc() - tscInicio);
    sumidouro = soma;

    MedidaEtapas medida;
    medida.numEtapas = Quibador::NUM_ETAPAS + 1;
    for (int e = 0; e <= Quibador::NUM_ETAPAS; ++e)
    {
        medida.nomes[e] = e < Quibador::NUM_ETAPAS ? Quibador::NOMES_ETAPAS[e] : "sequencer clock";
        const double c = std::max (0.0, double (ciclos[e]) / total - double (vazio));
        medida.nsPorAmostra[e] = c * nsPorCiclo;
        medida.nsTotal += medida.nsPorAmostra[e];
    }
    return medida;
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
