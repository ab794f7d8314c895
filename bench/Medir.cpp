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
// The inline namespace takes its name from QUIBADOR_MOTOR, so each build of these definitions
// lands in one of the namespaces Medir.h declares, and callers choose the engine by qualifying the
// call.
inline namespace QUIBADOR_MOTOR
{
namespace
{
// Process CPU time in seconds, so time the process spends waiting for a core is not counted.
double cpu()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

// An engine with a program's sound and track, prepared at a rate.
void preparar (Quibador& m, int programa, bool faixa, double taxa)
{
    // valoresPrograma fills the program's parameter values and steps, then P_ARRANJO is
    // overwritten to 1 for the song and 0 for the loop.
    float valores[NUM_PARAMS];
    Step passos[NUM_PASSOS];
    valoresPrograma (programa, valores, passos);
    valores[P_ARRANJO] = faixa ? 1.0f : 0.0f;
    // Each PARAMS entry holds a pointer to a member of Quibador, so this writes every value
    // straight into the engine's inputs; prepare runs only after the inputs and steps are in
    // place.
    for (int i = 0; i < NUM_PARAMS; ++i)
        m.*PARAMS[i].entrada = valores[i];
    std::copy (std::begin (passos), std::end (passos), m.passos);
    m.prepare (taxa);
}

// Each run's output sum is stored here, so the rendered samples stay in use and the render cannot
// be dropped as dead work.
float volatile sumidouro;
} // namespace

const char* nomeMatematica() { return mat::NOME; }

double fatorTempoReal (int programa, bool faixa, double taxa, int compassos, int bloco, int repeticoes)
{
    // Quarter notes per sample at a fixed 120 BPM, which is two quarters a second over the rate:
    // at 48 kHz that is 2 / 48000, about 4.17e-5.
    const double ppqPorAmostra = 120.0 / 60.0 / taxa;
    // Samples in the bars at four quarters a bar: 32 bars at 48 kHz give 128 / (2 / 48000) =
    // 3,072,000 samples, or 64 s.
    const int total = int (compassos * 4 / ppqPorAmostra);
    double melhor = 1e30;
    for (int r = 0; r < repeticoes; ++r)
    {
        // A fresh engine for each repetition, so every run starts from the same prepared state.
        Quibador m;
        preparar (m, programa, faixa, taxa);
        float soma = 0.0f;
        const double inicio = cpu();
        for (int i = 0; i < total; i += bloco)
        {
            // Parameters are derived once at the start of each block, and bpm is set back to the
            // 120 that ppqPorAmostra assumes.
            m.derivar();
            m.bpm = 120.0f;
            const int fim = std::min (total, i + bloco);
            for (int j = i; j < fim; j += Quibador::CORRIDA)
            {
                // As the processor drives it: a run's worth of output at a time.
                float l[Quibador::CORRIDA], d[Quibador::CORRIDA];
                const int ate = std::min (fim, j + Quibador::CORRIDA);
                m.tocar (0.0, ppqPorAmostra, j, ate, true, l, d);
                for (int k = 0; k < ate - j; ++k)
                    soma += l[k] + d[k];
            }
        }
        // Only the fastest repetition is kept.
        melhor = std::min (melhor, cpu() - inicio);
        sumidouro = soma;
    }
    // Audio seconds over CPU seconds: 64 s rendered in 0.5 s gives 128.
    return total / taxa / melhor;
}

MedidaEtapas custoEtapas (int programa, bool faixa, double taxa, int compassos)
{
    Quibador m;
    preparar (m, programa, faixa, taxa);
    const double ppqPorAmostra = 120.0 / 60.0 / taxa;
    const int total = int (compassos * 4 / ppqPorAmostra);

    // Time stamp counter between stages; its own cost is measured and taken off (once per stage and run).
    uint64_t ciclos[Quibador::NUM_ETAPAS] {};
    // marcas counts the stamps of each stage, so the counter's own cost can be taken off once per
    // stamp.
    uint64_t marcas[Quibador::NUM_ETAPAS] {};
    uint64_t vazio = ~uint64_t (0);
    // vazio ends as the smallest gap between two back-to-back counter reads over 1000 tries, which
    // is the cost of one read.
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t a = __rdtsc();
        const uint64_t b = __rdtsc();
        vazio = std::min (vazio, b - a);
    }

    float soma = 0.0f;
    const double inicio = cpu();
    const uint64_t tscInicio = __rdtsc();
    constexpr int BLOCO = 512;
    for (int i = 0; i < total; i += BLOCO)
    {
        m.derivar();
        const int fim = std::min (total, i + BLOCO);
        for (int j = i; j < fim; j += Quibador::CORRIDA)
        {
            float l[Quibador::CORRIDA], d[Quibador::CORRIDA];
            const int ate = std::min (fim, j + Quibador::CORRIDA);
            // The callback shares antes, so each stage is charged from the previous stamp, or from
            // the start of the run, up to its own stamp, and the stages tile the run with no gaps.
            uint64_t antes = __rdtsc();
            m.tocar (0.0, ppqPorAmostra, j, ate, true, l, d, [&] (Quibador::Etapa e) {
                const uint64_t agora = __rdtsc();
                ciclos[e] += agora - antes;
                ++marcas[e];
                antes = agora;
            });
            for (int k = 0; k < ate - j; ++k)
                soma += l[k] + d[k];
        }
    }
    const double segundos = cpu() - inicio;
    // Converts counter ticks to nanoseconds from the CPU time and the tick count of the same
    // render.
    const double nsPorCiclo = segundos * 1e9 / double (__rdtsc() - tscInicio);
    sumidouro = soma;

    MedidaEtapas medida;
    medida.numEtapas = Quibador::NUM_ETAPAS;
    for (int e = 0; e < Quibador::NUM_ETAPAS; ++e)
    {
        medida.nomes[e] = Quibador::NOMES_ETAPAS[e];
        // Cycles per sample after one read cost is taken off per stamp, clamped at zero. For
        // example, 5000 cycles over 100 stamps with vazio at 20 leave 3000 cycles, which are then
        // divided by total.
        const double c = std::max (0.0, (double (ciclos[e]) - double (marcas[e]) * double (vazio)) / total);
        medida.nsPorAmostra[e] = c * nsPorCiclo;
        medida.nsTotal += medida.nsPorAmostra[e];
    }
    return medida;
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
