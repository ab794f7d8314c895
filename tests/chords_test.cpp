#include "theory/Cifra.h"
#include "theory/Escalas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quibador;

namespace
{
// The name of the chord the held notes (MIDI numbers, any order) read as.
std::string ler (const std::vector<int>& notas)
{
    uint16_t classes = 0;
    int grave = 999;
    for (int n : notas)
    {
        classes = uint16_t (classes | (1u << (n % 12)));
        grave = std::min (grave, n);
    }
    char nome[16];
    nomeTocado (reconhecerAcorde (classes, grave % 12), nome);
    return nome;
}
} // namespace

TEST (ChordRecognition, EveryQualityInAnyInversionSpacingAndDoubling)
{
    struct Caso
    {
        std::vector<int> notas;
        const char* esperado;
    };
    const Caso casos[] = {
        // close root position
        { { 48, 52, 55 }, "C" },
        { { 45, 48, 52 }, "Am" },
        { { 47, 50, 53 }, "B°" },
        { { 48, 52, 56 }, "C+" },
        { { 50, 52, 57 }, "Dsus2" },
        { { 50, 55, 57 }, "Dsus4" },
        { { 43, 47, 50, 53 }, "G7" },
        { { 41, 45, 48, 52 }, "Fmaj7" },
        { { 50, 53, 57, 60 }, "Dm7" },
        { { 47, 50, 53, 57 }, "Bm7b5" },
        { { 47, 50, 53, 56 }, "B°7" },
        { { 48, 52, 55, 57 }, "C6" },
        { { 45, 48, 52, 54 }, "Am6" },
        { { 48, 50, 52, 55 }, "Cadd9" },
        { { 40, 47 }, "E5" },
        { { 46 }, "A#" },
        // inversions
        { { 52, 55, 60 }, "C" },
        { { 43, 48, 52 }, "C" },
        { { 48, 52, 57 }, "Am" },
        { { 44, 50, 53, 59 }, "G#°7" },
        { { 53, 55, 59, 62 }, "G7" },
        { { 47, 48, 52, 55 }, "Cmaj7" },
        // spread voicings and doublings
        { { 36, 43, 52, 60, 64 }, "C" },
        { { 33, 45, 52, 60, 67 }, "Am7" },
        { { 38, 45, 50, 57, 62 }, "D5" },
        { { 31, 43, 55 }, "G" },
        { { 41, 53, 60, 63, 68 }, "Fm7" },
        { { 40, 52, 59, 62, 68 }, "E7" },
        // ambiguous sets read from the lowest note
        { { 48, 52, 55, 57 }, "C6" },
        { { 45, 48, 52, 55 }, "Am7" },
        { { 48, 51, 54, 58 }, "Cm7b5" },
        { { 51, 54, 58, 60 }, "D#m6" },
        { { 50, 55, 57 }, "Dsus4" },
        { { 43, 48, 50 }, "Gsus4" },
        { { 48, 50, 55 }, "Csus2" },
        { { 52, 56, 60 }, "E+" },
        { { 56, 60, 64 }, "G#+" },
        { { 50, 53, 56, 59 }, "D°7" },
        // a power chord in its inversion keeps the lower fifth's root; sevenths without their fifth
        { { 43, 48 }, "C5" },
        { { 48, 52, 58 }, "C7" },
        { { 45, 48, 55 }, "Am7" },
    };
    for (const auto& caso : casos)
    {
        std::string texto;
        for (int n : caso.notas)
            texto += std::to_string (n) + " ";
        EXPECT_EQ (ler (caso.notas), caso.esperado) << texto;
    }

    // A set with no known shape keeps the lowest note as its root; nothing held reads as nothing.
    const auto semForma = reconhecerAcorde (uint16_t ((1u << 7) | (1u << 4)), 7);
    EXPECT_EQ (semForma.raiz, 7);
    EXPECT_EQ (semForma.qualidade, QUALIDADE_OUTRA);
    EXPECT_EQ (reconhecerAcorde (0, 0).raiz, -1);
    // A lowest note outside the set (bad input) falls back to the set's own lowest class.
    EXPECT_EQ (reconhecerAcorde (uint16_t ((1u << 0) | (1u << 4) | (1u << 7)), 5).raiz, 0);
}

TEST (ChordRecognition, RootIsPulledOntoTheScaleLikeAPlayedNote)
{
    const Escala& menor = ESCALAS[0];
    const Escala& maior = ESCALAS[6];
    // A minor: F is degree 5, G degree 6, C degree 2; G# lies between G and A and goes up to A.
    EXPECT_EQ (grauDaClasse (5, 9, menor), 5);
    EXPECT_EQ (grauDaClasse (7, 9, menor), 6);
    EXPECT_EQ (grauDaClasse (0, 9, menor), 2);
    EXPECT_EQ (grauDaClasse (8, 9, menor), 0);
    // C major: C# goes up to D, D# up to E, F# up to G, A# up to B.
    EXPECT_EQ (grauDaClasse (1, 0, maior), 1);
    EXPECT_EQ (grauDaClasse (3, 0, maior), 2);
    EXPECT_EQ (grauDaClasse (6, 0, maior), 4);
    EXPECT_EQ (grauDaClasse (10, 0, maior), 6);
    // Every class of every key and scale lands within a semitone of its degree.
    for (int e = 0; e < NUM_ESCALAS; ++e)
        for (int tom = 0; tom < 12; ++tom)
            for (int c = 0; c < 12; ++c)
            {
                const int g = grauDaClasse (c, tom, ESCALAS[e]);
                const int d = (((ESCALAS[e].intervalos[g] + tom - c) % 12) + 12) % 12;
                EXPECT_TRUE (d == 0 || d == 1 || d == 11) << e << " " << tom << " " << c;
            }
}

TEST (ChordRecognition, ProgressionTextInNumbersOrNumerals)
{
    int32_t g[4] = { 9, 9, 9, 9 };
    ASSERT_TRUE (lerGraus ("1,6,3,7", g));
    EXPECT_EQ (std::vector<int32_t> (g, g + 4), (std::vector<int32_t> { 0, 5, 2, 6 }));
    ASSERT_TRUE (lerGraus ("i,VI,III,VII", g));
    EXPECT_EQ (std::vector<int32_t> (g, g + 4), (std::vector<int32_t> { 0, 5, 2, 6 }));
    ASSERT_TRUE (lerGraus ("iv, ii°,V+ ,vii", g));
    EXPECT_EQ (std::vector<int32_t> (g, g + 4), (std::vector<int32_t> { 3, 1, 4, 6 }));
    for (const char* ruim : { "", "1,6,3", "1,6,3,7,1", "0,1,2,3", "8,1,1,1", "i,VI,III,IIX", "1;6;3;7", "x" })
    {
        int32_t h[4] = { 4, 4, 4, 4 };
        EXPECT_FALSE (lerGraus (ruim, h)) << ruim;
        EXPECT_EQ (h[0], 4);
    }
}
