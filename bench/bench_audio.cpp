// Real-time factors (audio seconds per CPU second, one core) of the engine with exact and with fast math,
// side by side in one run, and of the processor's processBlock; the slowest 32-sample block and what
// happened in it; the cost of each stage per sample.
#include "Medir.h"

#include "engine/Matematica.h"
#include "engine/Quibador.h"
#include "processor/Parametros.h"
#include "processor/Programas.h"
#include "processor/QuibadorProcessor.h"
#include "../tools/host/HostOffline.h"

#include <juce_events/juce_events.h>

#if defined(QUIBADOR_BENCH_SLEEF)
    #include <immintrin.h>
    #include <sleef.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// 32 bars of four quarters at 120 BPM come to 128 half-second quarters, or 64 s.
constexpr int COMPASSOS = 32; // the whole song, 64 s at 120 BPM
constexpr int REPETICOES = 3; // each figure is the best of these runs

double cpu()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

void linha (const char* nome, double exata, double rapida)
{
    // The last column is fast over exact, so a value above 1 means the fast math runs faster.
    std::printf ("  %-46s %8.1fx %8.1fx %7.2f\n", nome, exata, rapida, rapida / exata);
}

// processBlock of the real processor (fast math), the song of a program, in blocks of `bloco` samples.
double processador (int programa, int bloco, double taxa)
{
    double melhor = 1e30;
    int total = 0;
    for (int r = 0; r < REPETICOES; ++r)
    {
        QuibadorProcessor p;
        // The program, its pulled track and the song arrangement are set before the host is built
        // around the processor.
        p.setCurrentProgram (programa);
        p.puxarFaixa();
        p.definirParametro (quibador::P_ARRANJO, 1.0f);
        HostOffline host (p, taxa, bloco);
        host.tocando = true;
        total = int (COMPASSOS * 4 * host.amostrasPorSeminima());
        // The output for the whole render is allocated before the clock starts, so the timing
        // covers only the render.
        juce::AudioBuffer<float> saida (2, total);
        const double inicio = cpu();
        host.renderizar (saida, 0, total, bloco);
        // Only the fastest of the REPETICOES runs is kept, as the engine figures are.
        melhor = std::min (melhor, cpu() - inicio);
    }
    return total / taxa / melhor;
}

// Every 32-sample block of the default song through processBlock, timed as the minimum over repeats,
// with a program change, a pull and a state restore made by the "message thread" between blocks.
void blocosLentos()
{
    constexpr double TAXA = 48000.0;
    constexpr int BLOCO = 32;
    constexpr int VEZES = 7;
    // Assumes half a second a quarter: 32 × 4 × 48000 × 0.5 = 3,072,000 samples, which is 96,000
    // blocks of 32.
    const int total = int (COMPASSOS * 4 * TAXA * 0.5);
    const int numBlocos = total / BLOCO;

    // Bit flags, so one block can carry several events at once.
    enum
    {
        BAR = 1,
        PROGRAMA = 2,
        PUXAR = 4,
        ESTADO = 8
    };
    // Events land mid-bar (a third of the way into bars 9, 17 and 25), away from the bar starts.
    const auto blocoDe = [&] (double compasso) { return int (compasso * 4 * TAXA * 0.5) / BLOCO; };
    // For example, blocoDe (8.33) = int (8.33 × 4 × 48000 × 0.5) / 32 = 799680 / 32 = block 24990.
    const int blocoPrograma = blocoDe (8.33), blocoPuxar = blocoDe (16.33), blocoEstado = blocoDe (24.33);

    // Each block's time starts high and keeps its minimum across the VEZES runs.
    std::vector<double> tempo (size_t (numBlocos), 1e30);
    std::vector<int> oque (size_t (numBlocos), 0);
    // salvo is filled once, in the first run, from a separate processor on program 7 with its
    // track pulled; every later run restores the same saved state.
    juce::MemoryBlock salvo;
    for (int v = 0; v < VEZES; ++v)
    {
        QuibadorProcessor p;
        p.definirParametro (quibador::P_ARRANJO, 1.0f);
        if (salvo.getSize() == 0)
        {
            QuibadorProcessor outro;
            outro.setCurrentProgram (7);
            outro.puxarFaixa();
            outro.definirParametro (quibador::P_ARRANJO, 1.0f);
            outro.getStateInformation (salvo);
        }
        HostOffline host (p, TAXA, BLOCO);
        host.tocando = true;
        juce::AudioBuffer<float> bloco (2, BLOCO);
        juce::MidiBuffer midi;
        // Starting at -1 makes the first block count as a bar start.
        int ultimoCompasso = -1;
        for (int b = 0; b < numBlocos; ++b)
        {
            int evento = 0;
            // Changes are made before the block is processed, as a message thread acting between
            // blocks would make them.
            if (b == blocoPrograma)
            {
                p.setCurrentProgram (9);
                evento |= PROGRAMA;
            }
            if (b == blocoPuxar)
            {
                p.puxarFaixa();
                evento |= PUXAR;
            }
            if (b == blocoEstado)
            {
                p.setStateInformation (salvo.getData(), int (salvo.getSize()));
                evento |= ESTADO;
            }
            // Wall-clock time of the single processar call.
            const auto inicio = std::chrono::steady_clock::now();
            host.processar (bloco, midi);
            const double s = std::chrono::duration<double> (std::chrono::steady_clock::now() - inicio).count();
            // The bar is read after the block; a value that differs from the previous block's
            // marks a bar start.
            const int compasso = p.compasso.load();
            if (compasso != ultimoCompasso)
                evento |= BAR;
            ultimoCompasso = compasso;
            tempo[size_t (b)] = std::min (tempo[size_t (b)], s);
            oque[size_t (b)] = evento;
        }
    }

    // Joins the names of the set bits with " + ", or returns "(nothing special)" when no bit is
    // set.
    const auto descrever = [] (int e) {
        std::string s;
        for (const auto& [bit, nome] : { std::pair { BAR, "bar start" }, { PROGRAMA, "program change" }, { PUXAR, "pull" }, { ESTADO, "state restore" } })
            if (e & bit)
                s += (s.empty() ? "" : " + ") + std::string (nome);
        return s.empty() ? std::string ("(nothing special)") : s;
    };

    auto ordenado = tempo;
    std::sort (ordenado.begin(), ordenado.end());
    // With an even count this takes the upper middle value: of 96,000 blocks, element 48,000.
    const double mediana = ordenado[ordenado.size() / 2];
    const auto pior = size_t (std::max_element (tempo.begin(), tempo.end()) - tempo.begin());
    std::printf ("\nprocessBlock, default song, 48 kHz, 32-sample blocks (each block: min over %d runs)\n", VEZES);
    std::printf ("  median block                %7.2f us\n", mediana * 1e6);
    std::printf ("  slowest block #%-6zu        %7.2f us  %5.2fx median  %s\n", pior, tempo[pior] * 1e6,
                 tempo[pior] / mediana, descrever (oque[pior]).c_str());
    // For each kind of event, the slowest block that carries it, alone or with others; the result
    // is 0 if no block carries it.
    for (const int e : { int (BAR), int (PROGRAMA), int (PUXAR), int (ESTADO) })
    {
        double maior = 0.0;
        for (size_t b = 0; b < tempo.size(); ++b)
            if (oque[b] & e)
                maior = std::max (maior, tempo[b]);
        std::printf ("  slowest with %-16s %7.2f us  %5.2fx median\n", descrever (e).c_str(), maior * 1e6, maior / mediana);
    }
}
// Cost of one value of each per-sample function: the C library, SLEEF's four-lane functions (when the
// benchmark was built with it) and the engine's fast ones, over 4096 values of the engine's ranges.
void custoFuncoes()
{
    namespace r = quibador::rapida::mat::rapido;
    using quibador::rapida::mat::Quatro;
    // Each timing covers 4096 values × 400 passes.
    constexpr int N = 4096, VOLTAS = 400;
    // The arrays are static and 16-byte aligned, which the aligned _mm_load_ps and _mm_store_ps
    // below need.
    alignas (16) static float x[N], y[N];
    struct Funcao
    {
        const char* nome;
        float de, ate;
        float (*padrao) (float);
        Quatro (*nossa) (Quatro);
#if defined(QUIBADOR_BENCH_SLEEF)
        __m128 (*sleef) (__m128);
#endif
    };
#if defined(QUIBADOR_BENCH_SLEEF)
    // Appends the SLEEF pointer as a trailing initializer only when SLEEF is built in, so the same
    // table compiles either way.
    #define QUIBADOR_SLEEF_F(f) , [] (__m128 v) { return f (v); }
#else
    #define QUIBADOR_SLEEF_F(f)
#endif
    const Funcao funcoes[] = {
        { "tanh", -3.0f, 3.0f, [] (float v) { return std::tanh (v); }, r::tanh QUIBADOR_SLEEF_F (Sleef_tanhf4_u35) },
        { "exp", -20.0f, 2.0f, [] (float v) { return std::exp (v); }, r::exp QUIBADOR_SLEEF_F (Sleef_expf4_u10) },
        { "exp2", -5.0f, 12.0f, [] (float v) { return std::exp2 (v); }, r::exp2 QUIBADOR_SLEEF_F (Sleef_exp2f4_u10) },
        { "sin", 0.0f, 6.28f, [] (float v) { return std::sin (v); }, r::sin QUIBADOR_SLEEF_F (Sleef_sinf4_u35) },
        { "tan", 0.0f, 1.41f, [] (float v) { return std::tan (v); }, r::tan QUIBADOR_SLEEF_F (Sleef_tanf4_u35) },
    };
#undef QUIBADOR_SLEEF_F
    // Best of five timings, in ns per value: CPU seconds / (4096 × 400) × 1e9.
    const auto medir = [] (auto&& corpo) {
        double melhor = 1e30;
        for (int v = 0; v < 5; ++v)
        {
            const double inicio = cpu();
            for (int k = 0; k < VOLTAS; ++k)
                corpo();
            melhor = std::min (melhor, cpu() - inicio);
        }
        return melhor / (double (N) * VOLTAS) * 1e9;
    };
#if defined(QUIBADOR_BENCH_SLEEF)
    std::printf ("\nmath, ns per value (4096 values at a time)   C library   SLEEF 4-lane   engine fast 4-lane\n");
#else
    std::printf ("\nmath, ns per value (4096 values at a time)   C library   engine fast 4-lane\n");
#endif
    for (const auto& f : funcoes)
    {
        // Inputs are spread evenly over [de, ate): for tanh, -3 + 6 i / 4096.
        for (int i = 0; i < N; ++i)
            x[i] = f.de + (f.ate - f.de) * float (i) / N;
        const double padrao = medir ([&] { for (int i = 0; i < N; ++i) y[i] = f.padrao (x[i]); });
        const double nossa = medir ([&] {
            // Four lanes at a time, which covers N exactly because 4096 is a multiple of 4; memcpy
            // moves a Quatro's worth of bytes in and out.
            for (int i = 0; i < N; i += 4)
            {
                Quatro q;
                std::memcpy (&q, x + i, sizeof q);
                q = f.nossa (q);
                std::memcpy (y + i, &q, sizeof q);
            }
        });
#if defined(QUIBADOR_BENCH_SLEEF)
        const double sleef = medir ([&] {
            for (int i = 0; i < N; i += 4)
                _mm_store_ps (y + i, f.sleef (_mm_load_ps (x + i)));
        });
        std::printf ("  %-42s %9.2f %14.2f %20.2f\n", f.nome, padrao, sleef, nossa);
#else
        std::printf ("  %-42s %9.2f %20.2f\n", f.nome, padrao, nossa);
#endif
    }
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    using namespace quibador;

    // __builtin_cpu_supports is a GCC and Clang builtin that checks the running CPU.
    std::printf ("engine math: exact = %s, fast = %s; AVX2 %s\n", exata::nomeMatematica(), rapida::nomeMatematica(),
                 __builtin_cpu_supports ("avx2") ? "present" : "absent");
    std::printf ("real-time factor (audio seconds per CPU second, one core, best of %d runs), %d-bar renders\n",
                 REPETICOES, COMPASSOS);

    // The heaviest factory program: the one whose loop costs the most with fast math.
    int pesado = 0;
    // One quick 8-bar loop per program with fast math; the lowest factor marks the heaviest
    // program.
    double pior = 1e30;
    for (int programa = 0; programa < NUM_PROGRAMAS; ++programa)
    {
        const double f = rapida::fatorTempoReal (programa, false, 48000.0, 8, 512, 1);
        if (f < pior)
        {
            pior = f;
            pesado = programa;
        }
    }

    std::printf ("\nengine, 48 kHz, parameters once per 512 samples     exact     fast   fast/exact\n");
    // The exact and fast factors of the same case, each over the whole song length and the best of
    // REPETICOES runs.
    const auto par = [] (int programa, bool faixa, double taxa, int bloco) {
        return std::pair { exata::fatorTempoReal (programa, faixa, taxa, COMPASSOS, bloco, REPETICOES),
                           rapida::fatorTempoReal (programa, faixa, taxa, COMPASSOS, bloco, REPETICOES) };
    };
    auto [e, r] = par (0, false, 48000.0, 512);
    linha ("default program, loop (all groups)", e, r);
    std::tie (e, r) = par (0, true, 48000.0, 512);
    linha ("default program, 32-bar song", e, r);
    // Kept for the per-stage header, where ns per sample = 1e9 / (48000 × factor): a factor of 100
    // gives about 208 ns.
    const double cancaoExata = e, cancaoRapida = r;
    char nome[64];
    std::snprintf (nome, sizeof nome, "heaviest program (%d), loop", pesado);
    std::tie (e, r) = par (pesado, false, 48000.0, 512);
    linha (nome, e, r);
    // The same song, with parameters derived every 32 samples instead of every 512.
    std::tie (e, r) = par (0, true, 48000.0, 32);
    linha ("default song, parameters every 32 samples", e, r);

    std::printf ("\nengine, default 32-bar song, by sample rate          exact     fast   fast/exact\n");
    for (const double taxa : { 44100.0, 48000.0, 96000.0 })
    {
        std::snprintf (nome, sizeof nome, "%.1f kHz", taxa / 1000.0);
        std::tie (e, r) = par (0, true, taxa, 512);
        linha (nome, e, r);
    }

    std::printf ("\nprocessBlock (the plug-in as shipped: fast math), default 32-bar song, 48 kHz\n");
    std::printf ("  32-sample blocks                                         %8.1fx\n", processador (0, 32, 48000.0));
    std::printf ("  512-sample blocks                                        %8.1fx\n", processador (0, 512, 48000.0));

    blocosLentos();
    custoFuncoes();

    const auto etapasE = exata::custoEtapas (0, true, 48000.0, COMPASSOS);
    const auto etapasR = rapida::custoEtapas (0, true, 48000.0, COMPASSOS);
    std::printf ("\ncost per stage, default 32-bar song, 48 kHz (ns per sample; each stage runs over a run of up to %d\n"
                 "samples, the time stamp counter is read between stages and its own cost taken off; the whole\n"
                 "render costs %.0f ns (exact) and %.0f ns (fast) per sample without the reads)\n",
                 Quibador::CORRIDA, 1e9 / (48000.0 * cancaoExata), 1e9 / (48000.0 * cancaoRapida));
    std::printf ("  %-24s %8s %8s\n", "stage", "exact", "fast");
    // The rows take their names and count from the fast build and apply them to both columns.
    for (int i = 0; i < etapasR.numEtapas; ++i)
        std::printf ("  %-24s %8.1f %8.1f\n", etapasR.nomes[i], etapasE.nsPorAmostra[i], etapasR.nsPorAmostra[i]);
    std::printf ("  %-24s %8.1f %8.1f\n", "total", etapasE.nsTotal, etapasR.nsTotal);
    return 0;
}
