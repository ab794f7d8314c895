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
