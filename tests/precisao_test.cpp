// The fast math against the standard functions: each function over the engine's input range, then the
// whole song of every factory program rendered with both builds of the engine, sample by sample.
#include "Cancao.h"
#include "engine/Matematica.h"
#include "processor/Programas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace quibador;

namespace
{
#if defined(QUIBADOR_SANITIZADO)
constexpr int COMPASSOS = 4; // the sanitizer builds run ten times slower: the first section only
#else
constexpr int COMPASSOS = 32;
#endif

float deBits (uint32_t b)
{
    float x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

uint32_t bits (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

struct Erro
{
    double absoluto = 0.0, relativo = 0.0;
    float ondeAbsoluto = 0.0f, ondeRelativo = 0.0f;
    long pontos = 0;
};

// Every float of [de, ate] whose bit pattern is a multiple of `passo` away from de's, in four lanes at a
// time, against the standard function in double precision. The relative error is taken where the exact
// value is above `piso` in magnitude (below it, the absolute error is what counts).
Erro medir (mat::Quatro (*rapida) (mat::Quatro), double (*exata) (double), float de, float ate,
            uint32_t passo, double piso)
{
    Erro e;
    const auto lado = [&] (float a, float b, float sinal) {
        mat::Quatro q;
        float x[4];
        int n = 0;
        const auto avaliar = [&] {
            for (int i = 0; i < 4; ++i)
                q[i] = x[i];
            q = rapida (q);
            for (int i = 0; i < n; ++i)
            {
                const double certo = exata (double (x[i]));
                const double abs = std::abs (double (q[i]) - certo);
                if (! (abs <= e.absoluto))
                {
                    e.absoluto = abs;
                    e.ondeAbsoluto = x[i];
                }
                if (std::abs (certo) > piso && abs / std::abs (certo) > e.relativo)
                {
                    e.relativo = abs / std::abs (certo);
                    e.ondeRelativo = x[i];
                }
            }
            e.pontos += n;
            n = 0;
        };
        for (uint64_t p = bits (a); p <= bits (b); p += passo)
        {
            x[n++] = sinal * deBits (uint32_t (p));
            if (n == 4)
                avaliar();
        }
        x[n++] = sinal * b;
        for (int i = n; i < 4; ++i)
            x[i] = x[0];
        avaliar();
    };
    if (de < 0.0f)
        lado (std::max (0.0f, ate < 0.0f ? -ate : 0.0f), -de, -1.0f);
    if (ate >= 0.0f)
        lado (std::max (0.0f, de), ate, 1.0f);
    return e;
}
} // namespace

TEST (FastMath, EachFunctionAgainstTheStandardOneOverItsInputRange)
{
    struct Caso
    {
        const char* nome;
        mat::Quatro (*rapida) (mat::Quatro);
        double (*exata) (double);
        float de, ate;
        double piso; // relative error counted above this magnitude
        double maxAbsoluto, maxRelativo;
    };
    // The ranges the engine calls them over, with margin: decays exp(-t/tau) from the click's -470 to
    // the snare gate's +30; pitches and cut-offs 2^x; sines of 2 pi phase; tan of pi F / rate up to
    // 0.45 pi; tanh of anything the drive, tape and clipper see.
    const Caso casos[] = {
        { "exp", mat::rapido::exp,
          [] (double x) { return std::exp (x); }, -500.0f, 40.0f, 1e-37, HUGE_VAL, 2e-6 },
        { "exp2", mat::rapido::exp2,
          [] (double x) { return std::exp2 (x); }, -150.0f, 40.0f, 1e-37, HUGE_VAL, 2e-6 },
        { "sin", mat::rapido::sin,
          [] (double x) { return std::sin (x); }, -50.0f, 50.0f, 1e-3, 3e-7, 2e-6 },
        { "tan", mat::rapido::tan,
          [] (double x) { return std::tan (x); }, -1.4137167f, 1.4137167f, 0.0, 1e-5, 2e-6 },
        { "tanh", mat::rapido::tanh,
          [] (double x) { return std::tanh (x); }, -1e30f, 1e30f, 0.0, 5e-7, 2e-6 },
    };
    std::printf ("  %-5s %-22s %9s %12s %-13s %12s %-13s\n", "fn", "range", "points", "max abs", "at", "max rel", "at");
    for (const auto& c : casos)
    {
        const Erro e = medir (c.rapida, c.exata, c.de, c.ate, 97, c.piso);
        char faixa[48];
        std::snprintf (faixa, sizeof faixa, "[%g, %g]", double (c.de), double (c.ate));
        std::printf ("  %-5s %-22s %9ld %12.3g %-13g %12.3g %-13g\n", c.nome, faixa, e.pontos, e.absoluto,
                     double (e.ondeAbsoluto), e.relativo, double (e.ondeRelativo));
        EXPECT_GT (e.pontos, 1000000) << c.nome;
        EXPECT_LE (e.absoluto, c.maxAbsoluto) << c.nome << " at " << e.ondeAbsoluto;
        EXPECT_LE (e.relativo, c.maxRelativo) << c.nome << " at " << e.ondeRelativo;
    }
}

// The bit reduction of the glitch rounds to a few levels, so a value that the exact build leaves a hair
// below a rounding boundary and the fast one a hair above comes out one level apart: with the crush on,
// a few isolated samples may differ by that one level (after the tape's gain of at most 1.25) instead of
// -60 dBFS. Everything else, and the RMS, stays within the bound.
TEST (FastMath, EverySongSoundsLikeTheExactOneAndDecidesTheSame)
{
    constexpr double TAXA = 48000.0;
    double piorPico = 0.0, piorRms = 0.0;
    std::printf ("  program   peak diff    rms diff  crush level  (fast against exact, %d bars at 48 kHz)\n", COMPASSOS);
    for (int programa = 0; programa < NUM_PROGRAMAS; ++programa)
    {
        float valores[NUM_PARAMS];
        Step passos[NUM_PASSOS];
        valoresPrograma (programa, valores, passos);
        const double glitch = valores[P_GLITCH];
        const double nivelCrush = glitch > 0.0 ? std::min (2.0 * glitch, 1.0) / std::exp2 (12.0 - 9.0 * std::sqrt (glitch)) : 0.0;

        const auto exata = exata::cantar (programa, TAXA, COMPASSOS, 512);
        const auto rapida = rapida::cantar (programa, TAXA, COMPASSOS, 512);
        ASSERT_EQ (exata.esquerda.size(), rapida.esquerda.size());
        EXPECT_EQ (exata.decisoes, rapida.decisoes) << "program " << programa << ": notes, timing and glitch slices";

        double pico = 0.0, soma = 0.0, maior = 0.0;
        for (size_t i = 0; i < exata.esquerda.size(); ++i)
            for (const auto& [a, b] : { std::pair { exata.esquerda[i], rapida.esquerda[i] },
                                        std::pair { exata.direita[i], rapida.direita[i] } })
            {
                const double d = double (a) - double (b);
                pico = std::max (pico, std::abs (d));
                soma += d * d;
                maior = std::max (maior, double (std::abs (a)));
            }
        const double rms = std::sqrt (soma / double (2 * exata.esquerda.size()));
        char nivel[32] = "       none";
        if (nivelCrush > 0.0)
            std::snprintf (nivel, sizeof nivel, "%8.1f dB", 20.0 * std::log10 (nivelCrush));
        std::printf ("  %7d  %7.1f dB  %7.1f dB  %s\n", programa, 20.0 * std::log10 (pico + 1e-30),
                     20.0 * std::log10 (rms + 1e-30), nivel);
        EXPECT_GT (maior, 0.1) << "program " << programa << " plays";
        EXPECT_LE (pico, std::max (0.001, 1.25 * nivelCrush)) << "program " << programa << ": -60 dBFS peak";
        EXPECT_LE (rms, 0.0001) << "program " << programa << ": -80 dBFS RMS";
        piorPico = std::max (piorPico, pico);
        piorRms = std::max (piorRms, rms);
    }
    std::printf ("  worst     %7.1f dB  %7.1f dB\n", 20.0 * std::log10 (piorPico + 1e-30), 20.0 * std::log10 (piorRms + 1e-30));
}

TEST (FastMath, WithoutTheCrushEverySongIsWithinSixtyDecibels)
{
    // The programs whose glitch crushes, with the glitch off: the peak bound holds everywhere else.
    for (const int programa : { 8, 11 })
    {
        auto exata = exata::cantar (programa, 48000.0, COMPASSOS / 2, 512, true);
        auto rapida = rapida::cantar (programa, 48000.0, COMPASSOS / 2, 512, true);
        double pico = 0.0;
        for (size_t i = 0; i < exata.esquerda.size(); ++i)
            pico = std::max ({ pico, std::abs (double (exata.esquerda[i]) - rapida.esquerda[i]),
                               std::abs (double (exata.direita[i]) - rapida.direita[i]) });
        std::printf ("  program %d without glitch: peak diff %.1f dB\n", programa, 20.0 * std::log10 (pico + 1e-30));
        EXPECT_LE (pico, 0.001) << programa;
    }
}

// The fast build computes the voice filters' coefficients and the drums' decays in full only now and
// then; knobs that jump between blocks (cut-offs, filter dampings, the kick's and the snare's times) must
// start them again at once.
TEST (FastMath, KnobsTurnedWhilePlayingSoundLikeTheExactOnes)
{
    for (const int programa : { 0, 5, 9 })
        for (const int bloco : { 64, 700 })
        {
            const auto exata = exata::cantar (programa, 48000.0, COMPASSOS / 4, bloco, true, false, true);
            const auto rapida = rapida::cantar (programa, 48000.0, COMPASSOS / 4, bloco, true, false, true);
            ASSERT_EQ (exata.esquerda.size(), rapida.esquerda.size());
            EXPECT_EQ (exata.decisoes, rapida.decisoes) << programa << " " << bloco;
            double pico = 0.0, soma = 0.0;
            for (size_t i = 0; i < exata.esquerda.size(); ++i)
                for (const double d : { double (exata.esquerda[i]) - rapida.esquerda[i], double (exata.direita[i]) - rapida.direita[i] })
                {
                    pico = std::max (pico, std::abs (d));
                    soma += d * d;
                }
            const double rms = std::sqrt (soma / double (2 * exata.esquerda.size()));
            std::printf ("  program %d, knobs turned every %d samples: peak diff %.1f dB, rms diff %.1f dB\n", programa, bloco,
                         20.0 * std::log10 (pico + 1e-30), 20.0 * std::log10 (rms + 1e-30));
            EXPECT_LE (pico, 0.001) << programa << " " << bloco << ": -60 dBFS peak";
            EXPECT_LE (rms, 0.0001) << programa << " " << bloco << ": -80 dBFS RMS";
        }
}

TEST (FastMath, TheSongIsTheSameWhateverTheBlockSize)
{
    const auto referencia = rapida::cantar (8, 48000.0, 2, 64);
    for (const int bloco : { 1, 333, 4096 })
    {
        const auto outra = rapida::cantar (8, 48000.0, 2, bloco);
        EXPECT_TRUE (outra.esquerda == referencia.esquerda && outra.direita == referencia.direita) << bloco;
    }
    const auto deNovo = rapida::cantar (8, 48000.0, 2, 64);
    EXPECT_TRUE (deNovo.esquerda == referencia.esquerda && deNovo.direita == referencia.direita) << "two runs";
}

// Rendering in runs, each stage over the run, gives the very bits of clocking and rendering sample by
// sample, in both builds, for every program (glitch slices, section changes and note ends included) and
// at rates whose runs are cut differently.
TEST (FastMath, RunsGiveTheBitsOfSampleBySample)
{
    for (int programa = 0; programa < NUM_PROGRAMAS; ++programa)
    {
        for (const double taxa : { 48000.0, 44100.0 })
        {
            const auto amostras = rapida::cantar (programa, taxa, 5, 333, false, true);
            const auto corridas = rapida::cantar (programa, taxa, 5, 333);
            EXPECT_TRUE (corridas.esquerda == amostras.esquerda && corridas.direita == amostras.direita) << programa << " " << taxa;
            EXPECT_EQ (corridas.decisoes, amostras.decisoes) << programa;
        }
        const auto amostras = exata::cantar (programa, 48000.0, 3, 4096, false, true);
        const auto corridas = exata::cantar (programa, 48000.0, 3, 4096);
        EXPECT_TRUE (corridas.esquerda == amostras.esquerda && corridas.direita == amostras.direita) << programa << " exact";
    }
}
