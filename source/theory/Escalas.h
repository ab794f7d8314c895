#pragma once

#include <cstdint>

namespace quibador
{
struct Escala
{
    const char* nome;
    int32_t intervalos[7];
};

struct Progressao
{
    const char* nome;
    int32_t graus[4];
};

constexpr int NUM_ESCALAS = 9;
constexpr int NUM_PROGRESSOES = 8;
constexpr int NUM_NOTAS = 12;

extern const Escala ESCALAS[NUM_ESCALAS];
extern const Progressao PROGRESSOES[NUM_PROGRESSOES];
extern const char* const NOTAS[NUM_NOTAS];

// The degree rule: semitones of degree g above the key's root (g may be negative or past 6).
int semitons (const Escala& escala, int grau);

// Chord name ("Am", "B°", "D#+") and roman numeral ("i", "ii°", "III+") of the triad on a degree.
// Both buffers must hold at least 16 bytes.
void nomeAcorde (int grau, int tom, const Escala& escala, char* nome, char* romano);
} // namespace quibador
