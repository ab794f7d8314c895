/*
 * Checks the theory layer: degree-to-semitone arithmetic, chord names and numerals, the scale,
 * progression and magnet tables, selector rounding, the magnet that pulls degrees to chord tones,
 * the melody text notation, and decree melodies. nome and ler wrap nomeAcorde and lerMelodia into
 * values that compare directly. The decree tests thread one uint32 seed through the calls:
 * decretar writes 16 steps and advances the seed, misturarSemente mixes a time into it, and
 * numeroDecreto reads the decree number from it.
 */
#include "theory/Escalas.h"
#include "theory/Ima.h"
#include "theory/Melodia.h"
#include "theory/Seletor.h"

#include <gtest/gtest.h>

#include <string>

using namespace quibador;

namespace
{
std::string nome (int grau, int tom, int escala)
{
    char n[16], r[16];
    nomeAcorde (grau, tom, ESCALAS[escala], n, r);
    return std::string (n) + " " + r;
}

std::array<Step, 16> ler (const char* texto)
{
    // Zeroed so that steps the text does not reach compare equal to Step {}.
    std::array<Step, 16> passos {};
    lerMelodia (texto, passos.data());
    return passos;
}
} // namespace

TEST (Theory, DegreeRuleFollowsOctavesBothWays)
{
    const auto& menor = ESCALAS[0];
    // Degrees wrap by sevens and octaves by 12 semitones. For example, -1 is degree 6 an octave
    // down (10 - 12 = -2), and -8 is 10 - 24 = -14.
    EXPECT_EQ (semitons (menor, 0), 0);
    EXPECT_EQ (semitons (menor, 6), 10);
    EXPECT_EQ (semitons (menor, 7), 12);
    EXPECT_EQ (semitons (menor, -1), -2);
    EXPECT_EQ (semitons (menor, -7), -12);
    EXPECT_EQ (semitons (menor, -8), -14);
    EXPECT_EQ (semitons (menor, 28), 48);
}

TEST (Theory, ChordNamesAndNumerals)
{
    struct Caso
    {
        int grau, tom, escala;
        const char* esperado;
    };
    // Tom 0 is C and 9 is A. Degrees wrap, so -1 names the same chord as degree 6 and 7 the same
    // as degree 0.
    const Caso casos[] = {
        { 0, 9, 0, "Am i" },
        { 5, 9, 0, "F VI" },
        { 2, 9, 0, "C III" },
        { 6, 9, 0, "G VII" },
        { 1, 9, 0, "B° ii°" },
        { 2, 0, 3, "D#+ III+" },
        { 0, 0, 6, "C I" },
        { -1, 9, 0, "G VII" },
        { 7, 9, 0, "Am i" },
        { 6, 11, 6, "A#° vii°" },
        { 3, 0, 4, "F#° IV°" },
    };
    for (const auto& c : casos)
        EXPECT_EQ (nome (c.grau, c.tom, c.escala), c.esperado) << "degree " << c.grau << " key " << c.tom;
}

TEST (Theory, TablesHoldTheirNamesAndShapes)
{
    EXPECT_STREQ (ESCALAS[3].nome, "Menor harmônica");
    EXPECT_STREQ (PROGRESSOES[4].nome, "Ascensão");
    EXPECT_EQ (PROGRESSOES[4].graus[0], 5);
    EXPECT_STREQ (NOTAS[9], "A");
    for (const auto& e : ESCALAS)
    {
        EXPECT_EQ (e.intervalos[0], 0);
        for (int i = 1; i < 7; ++i)
            EXPECT_LT (e.intervalos[i - 1], e.intervalos[i]) << e.nome;
    }
    EXPECT_STREQ (IMAS[1], "Tempos fortes");
}

TEST (Theory, SelectorsRoundHalvesAwayFromZero)
{
    // The cases fit value × (n − 1), rounded with halves away from zero and clamped to 0..n−1. For
    // example, 0.5 × 11 = 5.5 gives 6, and 1/16 × 8 = 0.5 gives 1. NaN gives 0.
    EXPECT_EQ (indiceSeletor (0.04f, 12), 0);
    EXPECT_EQ (indiceSeletor (0.5f, 12), 6);
    EXPECT_EQ (indiceSeletor (0.96f, 12), 11);
    EXPECT_EQ (indiceSeletor (1.0f, 12), 11);
    EXPECT_EQ (indiceSeletor (9.0f / 11.0f, 12), 9);
    EXPECT_EQ (indiceSeletor (1.0f / 16.0f, 9), 1);
    EXPECT_EQ (indiceSeletor (0.5f, 3), 1);
    EXPECT_EQ (indiceSeletor (-3.0f, 5), 0);
    EXPECT_EQ (indiceSeletor (7.0f, 5), 4);
    EXPECT_EQ (indiceSeletor (std::nanf (""), 5), 0);
    // arranjoFaixa turns on from 0.5.
    EXPECT_TRUE (arranjoFaixa (0.5f));
    EXPECT_FALSE (arranjoFaixa (0.49f));
    // indiceSeletor inverts valorSeletor for every index of 12.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (indiceSeletor (valorSeletor (i, 12), 12), i);
}

TEST (Theory, MagnetPullsToTheNearestChordToneLowerOnTies)
{
    struct Caso
    {
        int grau, acorde, esperado;
    };
    // Chord tones are acorde, +2 and +4, repeating every 7. Degree 6 lies 1 from 7 and 2 from 4,
    // so it goes to 7. Degree 8 is 1 from both 7 and 9, so it takes the lower, 7. With chord 5,
    // degree 0 is already a tone, since 7 − 7 = 0.
    const Caso casos[] = {
        { 0, 0, 0 },
        { 2, 0, 2 },
        { 4, 0, 4 },
        { 1, 0, 0 },
        { 3, 0, 2 },
        { 5, 0, 4 },
        { 6, 0, 7 },
        { 0, 5, 0 },
        { 1, 5, 0 },
        { -1, 0, 0 },
        { -3, 0, -3 },
        { 13, 0, 14 },
        { 8, 0, 7 },
    };
    for (const auto& c : casos)
        EXPECT_EQ (imantar (c.grau, c.acorde), c.esperado) << "degree " << c.grau << " chord " << c.acorde;
}

TEST (Theory, NotationReadsNotesRestsOctavesAndTies)
{
    // A digit is a degree counted from 1: ' raises an octave, , lowers one, _ ties and . rests. On
    // a rest the _ is dropped while its octave is kept. The fields are ativo, grau, oitava and
    // liga.
    const auto p = ler ("5'_ .,_ 10");
    EXPECT_EQ (p[0], (Step { 1, 4, 1, 1 }));
    EXPECT_EQ (p[1], (Step { 0, 0, -1, 0 }));
    EXPECT_EQ (p[2], (Step { 1, 9, 0, 0 }));
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ (p[size_t (i)], Step {});

    EXPECT_EQ (ler ("0")[0].grau, -1);
    EXPECT_EQ (ler ("7,_")[0], (Step { 1, 6, -1, 1 }));
    EXPECT_EQ (ler ("2x3'")[0], (Step { 1, 1, 1, 0 })) << "digits after the first other character are ignored";
    EXPECT_EQ (ler ("257")[0].grau, 0) << "the number wraps at 256";

    // Tokens past the sixteenth are dropped.
    const auto cheia = ler ("1 2 3 4 5 6 7 1 2 3 4 5 6 7 1 2 9 9 9");
    EXPECT_EQ (cheia[15].grau, 1);
    // Empty text and a null pointer both leave every step at its default.
    for (const auto& passo : ler (""))
        EXPECT_EQ (passo, Step {});
    for (const auto& passo : ler (nullptr))
        EXPECT_EQ (passo, Step {});
}

TEST (Theory, DefaultMelodyReadsAsWritten)
{
    const auto p = ler (MELODIA_PADRAO);
    const int graus[16] = { 4, 0, 2, 0, 0, 1, 2, 4, 0, 5, 4, 2, 1, 0, 0, 0 };
    const int ativos[16] = { 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0 };
    const int ligas[16] = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (p[size_t (i)], (Step { uint8_t (ativos[i]), int8_t (graus[i]), 0, uint8_t (ligas[i]) })) << "step " << i;
}

TEST (Theory, DecreeFromStateZeroIsTheKnownMelody)
{
    std::array<Step, 16> passos {};
    uint32_t semente = 0;
    // The seed is advanced as well as the steps written, so a fixed start gives a fixed melody and
    // a fixed next seed.
    decretar (passos.data(), semente);
    EXPECT_EQ (semente, 1140036074u);
    EXPECT_EQ (passos, ler ("3 5 6 7 2 4 5 6 7_ 5 4 2 1 1 1_ ."));
}

TEST (Theory, EveryDecreeHasItsShape)
{
    uint32_t semente = 24600;
    // Each decree starts from the seed the one before left, so 2000 successive states are checked.
    for (int vez = 0; vez < 2000; ++vez)
    {
        std::array<Step, 16> passos {};
        decretar (passos.data(), semente);
        for (int i : { 0, 8, 12, 13, 14 })
            EXPECT_EQ (passos[size_t (i)].ativo, 1) << "decree " << vez << " step " << i;
        EXPECT_EQ (passos[15], Step {});
        EXPECT_EQ (passos[14].liga, 1);
        EXPECT_TRUE (passos[14].grau == 0 || passos[14].grau == 4 || passos[14].grau == 7);
        for (const auto& p : passos)
        {
            EXPECT_GE (p.grau, -3);
            EXPECT_LE (p.grau, 11);
            EXPECT_EQ (p.oitava, 0);
            EXPECT_FALSE (! p.ativo && p.liga) << "a rest is never tied";
        }
    }
}

TEST (Theory, DecreeStateCarriesOverWithinTheSameMillisecond)
{
    uint32_t semente = 24600;
    // Mixing the same time, 5000, twice still gives different seeds, because the decree in between
    // changed the state. So two decrees in one millisecond differ in both melody and number.
    semente = misturarSemente (semente, 5000);
    std::array<Step, 16> primeira {}, segunda {};
    decretar (primeira.data(), semente);
    const int numeroPrimeira = numeroDecreto (semente);
    semente = misturarSemente (semente, 5000);
    decretar (segunda.data(), semente);
    EXPECT_NE (primeira, segunda);
    EXPECT_NE (numeroPrimeira, numeroDecreto (semente));
    EXPECT_GE (numeroPrimeira, 1000);
    EXPECT_LE (numeroPrimeira, 9999);
}
