/*
 * Reads the melody text into steps and composes random 16-step melodies. decretar builds four
 * phrases in order: an opening, an answer that copies it shifted, a climb with a descent, and a
 * cadence. Every draw goes through Sorteio, which advances the caller's seed in place, and degrees
 * are clamped to -3..11.
 */
#include "Melodia.h"

#include <algorithm>
#include <cstddef>

namespace quibador
{
const char* const MELODIA_PADRAO = "5 . 3 1_ . 2 3 5_ . 6 5 3_ 2 1_ . .";

void lerMelodia (const char* texto, Step* passos)
{
    if (texto == nullptr)
        return;

    const char* c = texto;
    for (int i = 0; i < NUM_PASSOS; ++i)
    {
        while (*c == ' ')
            ++c;
        if (*c == '\0')
            return;

        Step passo;
        // A number starts a sounding step; "1" is degree 0 and "7" is degree 6. Any other token,
        // such as ".", leaves the step a rest.
        const bool nota = *c >= '0' && *c <= '9';
        if (nota)
        {
            uint8_t n = 0;
            while (*c >= '0' && *c <= '9')
                n = uint8_t (n * 10 + (*c++ - '0'));
            passo.ativo = 1;
            passo.grau = int8_t (uint8_t (n - 1));
        }

        // The rest of the token adjusts the step: "'" raises the octave, "," lowers it, and "_"
        // ties only when the token is a note.
        for (; *c != ' ' && *c != '\0'; ++c)
        {
            if (*c == '\'')
                passo.oitava = int8_t (uint8_t (passo.oitava + 1));
            else if (*c == ',')
                passo.oitava = int8_t (uint8_t (passo.oitava - 1));
            else if (*c == '_' && nota)
                passo.liga = 1;
        }
        passos[i] = passo;
    }
}

namespace
{
// Holds a reference, so every draw advances the seed that decretar was given.
struct Sorteio
{
    uint32_t& estado;

    float sortear()
    {
        estado = estado * 1664525u + 1013904223u;
        // Keeps the top 24 bits, giving 0 up to 16777215/16777216, always below 1.
        return float (estado >> 8) * (1.0f / 16777216.0f);
    }

    template <std::size_t K>
    int escolher (const int (&tabela)[K])
    {
        const auto i = std::size_t (sortear() * float (K));
        // The min keeps the index at most K-1, whatever the float product rounds to.
        return tabela[std::min (i, K - 1)];
    }
};

int limitar (int grau) { return std::clamp (grau, -3, 11); }
int sinal (int x) { return (x > 0) - (x < 0); }
} // namespace

void decretar (Step* passos, uint32_t& semente)
{
    // Entries are equally likely, so a repeat weighs a value: in inicio, degree 4 comes up 2 times
    // in 5.
    static const int inicio[5] = { 0, 2, 4, 7, 4 };
    static const int passo7[7] = { -2, -1, -1, 1, 1, 2, 3 };
    static const int resposta[5] = { 0, 1, 2, -1, 2 };
    static const int salto[3] = { 3, 4, 5 };
    static const int descida[4] = { 1, 1, 2, 0 };
    static const int alvos[4] = { 0, 0, 4, 7 };

    Sorteio s { semente };
    auto nota = [] (int grau, bool ativo, bool liga) {
        return Step { uint8_t (ativo ? 1 : 0), int8_t (grau), 0, uint8_t (liga ? 1 : 0) };
    };

    // Opening phrase
    int g = s.escolher (inicio);
    passos[0] = nota (g, true, s.sortear() < 0.25f);
    for (int i = 1; i <= 3; ++i)
    {
        g = limitar (g + s.escolher (passo7));
        const bool ativo = s.sortear() < 0.72f;
        const bool liga = ativo && s.sortear() < 0.25f;
        passos[i] = nota (g, ativo, liga);
    }

    // Answer: the opening shifted
    const int t = s.escolher (resposta);
    // The answer copies activity and ties too; rests also have their degree shifted.
    for (int i = 0; i < 4; ++i)
    {
        passos[4 + i] = passos[i];
        passos[4 + i].grau = int8_t (limitar (passos[i].grau + t));
    }
    if (s.sortear() < 0.5f)
        passos[7] = Step {};

    // Climb, then descent
    g = limitar (passos[4].grau + s.escolher (salto));
    passos[8] = nota (g, true, s.sortear() < 0.2f);
    for (int i = 9; i <= 11; ++i)
    {
        g = limitar (g - s.escolher (descida));
        const bool ativo = s.sortear() < 0.78f;
        const bool liga = ativo && s.sortear() < 0.2f;
        passos[i] = nota (g, ativo, liga);
    }

    // Cadence onto the target, held into a final rest
    g = limitar (g - s.escolher (descida));
    const int e = s.escolher (alvos);
    // Steps 12 and 13 each move one degree toward the target, and step 14 lands on it even when
    // still far. Example: g 5 and e 0 give 4, 3, then 0.
    const int g12 = g + sinal (e - g);
    passos[12] = nota (g12, true, false);
    passos[13] = nota (g12 + sinal (e - g12), true, false);
    passos[14] = nota (e, true, true);
    passos[15] = Step {};
}
} // namespace quibador
