/*
 * Recognises chords in a 12-bit set of pitch classes by rotating the set to each candidate root
 * and comparing it with exact interval masks. It also maps a pitch class to the nearest degree of
 * a scale, formats a chord's name, and parses four degrees written as digits or Roman numerals.
 */
#include "Cifra.h"

#include "Escalas.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace quibador
{
// Indexed by quality; an empty suffix names the root alone.
const char* const SUFIXOS_QUALIDADE[NUM_QUALIDADES] = { "", "m", "°", "+", "sus2", "sus4", "7", "maj7", "m7",
                                                        "m7b5", "°7", "6", "m6", "add9", "5", "", "" };

namespace
{
// For example, { 0, 4, 7 } gives bits 0, 4 and 7, which is 0x91.
constexpr uint16_t mascara (std::initializer_list<int> intervalos)
{
    uint16_t m = 0;
    for (int i : intervalos)
        m = uint16_t (m | (1u << i));
    return m;
}

struct Forma
{
    uint16_t intervalos; // above the root, root included
    Qualidade qualidade;
};

// In order of preference when a set reads as more than one chord and none has the lowest note as root.
// The seventh chords are also known without their fifth, as a left hand often plays them.
constexpr Forma FORMAS[] = {
    { mascara ({ 0, 4, 7 }), QUALIDADE_MAIOR },
    { mascara ({ 0, 3, 7 }), QUALIDADE_MENOR },
    { mascara ({ 0, 3, 6 }), QUALIDADE_DIMINUTA },
    { mascara ({ 0, 4, 8 }), QUALIDADE_AUMENTADA },
    { mascara ({ 0, 4, 7, 10 }), QUALIDADE_SETIMA },
    { mascara ({ 0, 4, 7, 11 }), QUALIDADE_SETIMA_MAIOR },
    { mascara ({ 0, 3, 7, 10 }), QUALIDADE_MENOR_SETIMA },
    { mascara ({ 0, 3, 6, 10 }), QUALIDADE_MEIO_DIMINUTA },
    { mascara ({ 0, 3, 6, 9 }), QUALIDADE_DIMINUTA_SETIMA },
    { mascara ({ 0, 4, 7, 9 }), QUALIDADE_SEXTA },
    { mascara ({ 0, 3, 7, 9 }), QUALIDADE_MENOR_SEXTA },
    { mascara ({ 0, 2, 4, 7 }), QUALIDADE_ADD9 },
    { mascara ({ 0, 2, 7 }), QUALIDADE_SUS2 },
    { mascara ({ 0, 5, 7 }), QUALIDADE_SUS4 },
    { mascara ({ 0, 4, 10 }), QUALIDADE_SETIMA },
    { mascara ({ 0, 4, 11 }), QUALIDADE_SETIMA_MAIOR },
    { mascara ({ 0, 3, 10 }), QUALIDADE_MENOR_SETIMA },
    { mascara ({ 0, 7 }), QUALIDADE_POTENCIA },
    { mascara ({ 0 }), QUALIDADE_NOTA },
};

// The set seen from a root: bit i = the interval i above it.
uint16_t rodar (uint16_t classes, int raiz)
{
    const uint32_t c = classes & 0xfffu;
    // For example, C E G (bits 0, 4, 7) seen from 4 gives { 0, 3, 8 }, which matches no shape,
    // while seen from 0 it gives { 0, 4, 7 }.
    return uint16_t (((c >> raiz) | (c << (12 - raiz))) & 0xfffu);
}
} // namespace

AcordeTocado reconhecerAcorde (uint16_t classes, int grave)
{
    // Bits above 11 are ignored.
    classes = uint16_t (classes & 0xfffu);
    if (classes == 0)
        return {};
    // Any integer maps into 0..11 (-1 gives 11); a bass that is not in the set falls back to the
    // lowest set bit.
    grave = ((grave % 12) + 12) % 12;
    if ((classes & (1u << grave)) == 0)
        grave = __builtin_ctz (classes);

    // The lowest note as root first, then any reading in the table's order.
    for (const auto& forma : FORMAS)
        if (rodar (classes, grave) == forma.intervalos)
            return { int8_t (grave), forma.qualidade };
    // Shapes are tried in table order, and each shape at roots 0 upward. For example, C E G A with
    // E in the bass reads as A m7, because m7 comes before 6 in the table.
    for (const auto& forma : FORMAS)
        for (int r = 0; r < 12; ++r)
            if ((classes & (1u << r)) != 0 && rodar (classes, r) == forma.intervalos)
                return { int8_t (r), forma.qualidade };
    // No shape matches: the bass stays the root.
    return { int8_t (grave), QUALIDADE_OUTRA };
}

int grauDaClasse (int classe, int tom, const Escala& escala)
{
    const int relativa = (((classe - tom) % 12) + 12) % 12;
    // 99 makes the first degree always win the first comparison.
    int melhor = 0, melhorDiferenca = 99;
    for (int g = 0; g < 7; ++g)
    {
        // signed distance in -5..6 (the tritone counts as above)
        int diferenca = ((escala.intervalos[g] - relativa) % 12 + 12) % 12;
        if (diferenca > 6)
            diferenca -= 12;
        const int d = diferenca < 0 ? -diferenca : diferenca;
        const int m = melhorDiferenca < 0 ? -melhorDiferenca : melhorDiferenca;
        // On a tie, the degree above the class wins. For example, with scale notes at 0 and 2 and
        // the class at 1, both are 1 away, and the one at 2 is chosen.
        if (d < m || (d == m && diferenca > melhorDiferenca))
        {
            melhor = g;
            melhorDiferenca = diferenca;
        }
    }
    return melhor;
}

void nomeTocado (AcordeTocado acorde, char* nome)
{
    // An out-of-range chord gives an empty name.
    if (acorde.raiz < 0 || acorde.raiz > 11 || acorde.qualidade < 0 || acorde.qualidade >= NUM_QUALIDADES)
    {
        nome[0] = 0;
        return;
    }
    // `nome` must hold at least 16 bytes.
    std::snprintf (nome, 16, "%s%s", NOTAS[acorde.raiz], SUFIXOS_QUALIDADE[acorde.qualidade]);
}

// Reads four comma-separated degrees (digits 1 to 7 or Roman numerals in any case, with an
// optional °, o or + after a numeral, and spaces around). `graus` is written only when the whole
// text parses.
bool lerGraus (const char* texto, int32_t graus[4])
{
    // Longer numerals come first, so that "iv" is not read as "i" and "vii" not as "v".
    static const char* const ROMANOS[7] = { "vii", "vi", "v", "iv", "iii", "ii", "i" };
    static const int VALORES[7] = { 6, 5, 4, 3, 2, 1, 0 };
    if (texto == nullptr)
        return false;
    int32_t lidos[4];
    const char* p = texto;
    for (int b = 0; b < 4; ++b)
    {
        while (*p == ' ')
            ++p;
        if (*p >= '1' && *p <= '7')
        {
            lidos[b] = *p - '1';
            ++p;
        }
        else
        {
            int achado = -1;
            for (int r = 0; r < 7 && achado < 0; ++r)
            {
                const size_t n = std::strlen (ROMANOS[r]);
                size_t i = 0;
                // Stops at the terminator, so a short tail never matches a longer numeral.
                while (i < n && p[i] != 0 && std::tolower ((unsigned char) p[i]) == ROMANOS[r][i])
                    ++i;
                if (i == n)
                {
                    achado = VALORES[r];
                    p += n;
                }
            }
            if (achado < 0)
                return false;
            lidos[b] = achado;
            // The degree sign is two bytes in UTF-8.
            if (std::strncmp (p, "°", 2) == 0)
                p += 2;
            else if (*p == 'o' || *p == '+')
                ++p;
        }
        while (*p == ' ')
            ++p;
        if (b < 3)
        {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    // Anything after the fourth degree rejects the text.
    if (*p != 0)
        return false;
    for (int b = 0; b < 4; ++b)
        graus[b] = lidos[b];
    return true;
}
} // namespace quibador
