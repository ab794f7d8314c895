// How the processor reads a host's transport when the host leaves out the quarter-note position.
#include "processor/Transporte.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double TAXA = 48000.0;
constexpr int N = 480; // 0.02 quarter notes at 120 BPM

PosicaoHost rolando (std::optional<double> ppq, std::optional<int64_t> compasso, std::optional<int64_t> amostras)
{
    PosicaoHost h;
    h.temPosicao = true;
    h.tocando = true;
    h.bpm = 120.0;
    h.ppq = ppq;
    h.compasso = compasso;
    h.amostras = amostras;
    return h;
}

int64_t quadro (double ppq) { return int64_t (std::llround (ppq * TAXA / 2.0)); }
} // namespace

TEST (Transport, TheQuarterNotePositionIsTakenAsGiven)
{
    Transporte t;
    for (const double ppq : { 3.7, 3.7, -1.25, 80.0 }) // repeated, jumping back, whole: all as given
        EXPECT_EQ (t.ler (rolando (ppq, std::nullopt, quadro (0.0)), N, TAXA, false).ppq, ppq);
    EXPECT_EQ (t.ler (rolando (5e12, std::nullopt, {}), N, TAXA, false).ppq, Transporte::LIMITE_PPQ);
}

TEST (Transport, BarCountIsPlacedWithinTheBarBySamplesAndTempo)
{
    struct Bloco
    {
        std::optional<int64_t> compasso;
        std::optional<int64_t> amostras;
        double esperado;
    };
    struct Caso
    {
        const char* nome;
        std::vector<Bloco> blocos;
    };
    const Caso casos[] = {
        // no timeline: the bar's start, then carried on block by block, across the bar line
        { "bar only", { { 2, {}, 8.0 }, { 2, {}, 8.02 }, { 2, {}, 8.04 } } },
        { "bar line", { { 0, quadro (3.98), 3.98 }, { 1, quadro (4.0), 4.0 }, { 1, quadro (4.02), 4.02 } } },
        // started inside a bar: the timeline places it
        { "mid-bar start", { { 2, quadro (9.5), 9.5 }, { 2, quadro (9.52), 9.52 } } },
        // the timeline jumps (a loop or a locate): the new place, not the carried one
        { "loop back", { { 3, quadro (15.98), 15.98 }, { 2, quadro (8.0), 8.0 }, { 2, quadro (8.02), 8.02 } } },
        { "locate in the bar", { { 2, quadro (9.0), 9.0 }, { 2, quadro (10.5), 10.5 } } },
        // a bar count the timeline cannot place (a tempo map): the bar's start
        { "timeline elsewhere", { { 5, quadro (3.0), 20.0 }, { 5, quadro (3.02), 20.02 } } },
        // before the start
        { "pre-roll", { { -1, quadro (-2.0), -2.0 }, { -1, quadro (-1.98), -1.98 } } },
    };
    for (const auto& caso : casos)
    {
        Transporte t;
        for (const auto& b : caso.blocos)
            EXPECT_NEAR (t.ler (rolando ({}, b.compasso, b.amostras), N, TAXA, true).ppq, b.esperado, 1e-9) << caso.nome;
    }
}

TEST (Transport, AWholeBeatWithTheBarCountIsRefinedWithinTheBeat)
{
    // counted from the start, or (outside the bar) within the bar
    for (const double batida : { 9.0, 1.0 })
    {
        Transporte t;
        EXPECT_EQ (t.ler (rolando (batida, 2, {}), N, TAXA, true).ppq, 9.0);
        EXPECT_NEAR (t.ler (rolando (batida, 2, {}), N, TAXA, true).ppq, 9.02, 1e-9) << "carried";
        EXPECT_NEAR (t.ler (rolando (batida, 2, quadro (9.04)), N, TAXA, true).ppq, 9.04, 1e-9);
        EXPECT_NEAR (t.ler (rolando (batida, 2, quadro (9.5)), N, TAXA, true).ppq, 9.5, 1e-9) << "timeline jump";
    }
}

TEST (Transport, TimelineInSamplesWithTheTempo)
{
    Transporte t;
    auto h = rolando ({}, {}, quadro (6.5));
    h.bpm = 90.0;
    EXPECT_NEAR (t.ler (h, N, TAXA, false).ppq, 6.5 * 90.0 / 120.0, 1e-9);
}

TEST (Transport, NoPositionIsCarriedOnOnlyWhereAsked)
{
    for (const bool levar : { true, false })
    {
        Transporte t;
        t.ler (rolando (4.0, {}, {}), N, TAXA, levar);
        const auto b = t.ler (PosicaoHost {}, N, TAXA, levar);
        EXPECT_EQ (b.tocando, levar);
        EXPECT_NEAR (b.ppq, levar ? 4.02 : 0.0, 1e-12);
        EXPECT_EQ (b.tempo, 120.0);
    }
}

TEST (Transport, TheBeatInTheBarFromOneFromZeroOrFromTheStartLandsOnTheSameBeat)
{
    // A host that sends its position only when the beat changes, with the bar count, the beat in one of
    // the ways hosts count it, and its sample timeline; the blocks between carry it on. Then its timeline
    // stops matching the tempo (a tempo map), and a locate lands on the beat its counting confirmed.
    enum class Forma
    {
        DoInicio,
        DeZero,
        DeUm
    };
    for (const auto forma : { Forma::DoInicio, Forma::DeZero, Forma::DeUm })
    {
        Transporte t;
        int64_t ultimaBatida = -1;
        int64_t desvio = 0; // the timeline's offset from where the tempo puts it
        const auto bloco = [&] (double ppq) {
            const auto batida = int64_t (std::floor (ppq));
            PosicaoHost h;
            if (batida != ultimaBatida)
            {
                const auto compasso = int64_t (std::floor (ppq / 4.0));
                const double noCompasso = double (batida - 4 * compasso);
                const double enviada = forma == Forma::DoInicio ? double (batida) : noCompasso + (forma == Forma::DeUm ? 1.0 : 0.0);
                h = rolando (enviada, compasso, quadro (ppq) + desvio);
            }
            ultimaBatida = batida;
            return t.ler (h, N, TAXA, true).ppq;
        };
        const auto rolar = [&] (double de, double ate) {
            for (double ppq = de; ppq < ate - 1e-9; ppq += 0.02)
                ASSERT_NEAR (bloco (ppq), ppq, 1e-6) << "counted " << int (forma) << " at " << ppq;
        };
        rolar (0.0, 13.0);  // from the start over three bars
        rolar (37.3, 42.0); // located while rolling, between beats
        desvio = quadro (1.5);
        ultimaBatida = -1; // located onto a whole beat the timeline no longer places
        EXPECT_NEAR (bloco (81.0), 81.0, 1e-9) << "counted " << int (forma);
        rolar (81.02, 86.0);
    }
}

TEST (Transport, ADayCarriedOnBlockByBlockStaysOnTheSamples)
{
    // A host that sends its position once and then nothing, for 24 hours at 48 and 96 kHz in blocks of
    // 512: every block starts where its sample count puts it, however many blocks were carried on.
    for (const double taxa : { 48000.0, 96000.0 })
    {
        Transporte t;
        PosicaoHost inicio;
        inicio.temPosicao = inicio.tocando = true;
        inicio.ppq = 0.0;
        inicio.bpm = 123.0;
        const int bloco = 512;
        const auto blocos = int64_t (24.0 * 3600.0 * taxa / bloco);
        double pior = 0.0;
        for (int64_t b = 0; b < blocos; ++b)
        {
            const double ppq = t.ler (b == 0 ? inicio : PosicaoHost {}, bloco, taxa, true).ppq;
            pior = std::max (pior, std::abs (ppq - double (b * bloco) * 123.0 / 60.0 / taxa));
        }
        EXPECT_LT (pior, 1e-7) << taxa << " Hz: largest error " << pior << " quarter notes";
    }
}

TEST (Transport, AGuessIsCorrectedByTheNextSourceThatKnows)
{
    // A host that counts the beat in the bar from 1 starts at bar 1 with its timeline still where it was
    // (bar 9): nothing can tell "beat 1" from "quarter note 1" yet, and the guess may be a beat off. The
    // next beat comes with the right timeline: from then on the position is right, and stays right.
    Transporte t;
    const auto mensagem = [] (double batidaNoCompasso, int64_t compasso, int64_t amostras) {
        return rolando (batidaNoCompasso, compasso, amostras);
    };
    t.ler (mensagem (1.0, 0, quadro (32.0)), N, TAXA, true);
    int64_t amostra = N;
    for (; amostra < quadro (1.0); amostra += N)
        t.ler (PosicaoHost {}, N, TAXA, true);
    EXPECT_NEAR (t.ler (mensagem (2.0, 0, amostra), N, TAXA, true).ppq, double (amostra) * 2.0 / TAXA, 1e-9);
    for (amostra += N; amostra < quadro (7.5); amostra += N)
    {
        const double ppq = double (amostra) * 2.0 / TAXA;
        const double batida = std::floor (ppq);
        const bool novaBatida = std::floor (double (amostra - N) * 2.0 / TAXA) != batida;
        const auto lido = t.ler (novaBatida ? mensagem (batida - 4.0 * std::floor (batida / 4.0) + 1.0, int64_t (batida / 4.0), amostra) : PosicaoHost {}, N, TAXA, true).ppq;
        ASSERT_NEAR (lido, ppq, 1e-6) << "at " << ppq;
    }
}
