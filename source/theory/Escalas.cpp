/*
 * Holds the scale tables (seven semitone offsets from the key's root), the named four-degree
 * progressions and the note names, plus the degree rule and the triad naming built on it.
 * nomeAcorde stacks degrees g, g+2 and g+4 through semitons, so a chord's name follows from the
 * intervals of the scale it is given.
 */
#include "Escalas.h"

#include <cstdio>

namespace quibador
{
// Each row starts at 0 and rises within one octave; semitons reads index 0..6 of it after folding
// the degree.
const Escala ESCALAS[NUM_ESCALAS] = {
    { "Menor", { 0, 2, 3, 5, 7, 8, 10 } },
    { "Frígia", { 0, 1, 3, 5, 7, 8, 10 } },
    { "Dórica", { 0, 2, 3, 5, 7, 9, 10 } },
    { "Menor harmônica", { 0, 2, 3, 5, 7, 8, 11 } },
    { "Húngara menor", { 0, 2, 3, 6, 7, 8, 11 } },
    { "Frígia dominante", { 0, 1, 4, 5, 7, 8, 10 } },
    { "Maior", { 0, 2, 4, 5, 7, 9, 11 } },
    { "Lídia", { 0, 2, 4, 6, 7, 9, 11 } },
    { "Mixolídia", { 0, 2, 4, 5, 7, 9, 10 } },
};

// Degrees are zero-based, the form lerGraus produces from "1,6,3,7".
const Progressao PROGRESSOES[NUM_PROGRESSOES] = {
    { "Neon Noir", { 0, 5, 2, 6 } },
    { "Fuga na Chuva", { 0, 6, 5, 6 } },
    { "Distopia", { 0, 3, 5, 4 } },
    { "Replicante", { 0, 5, 3, 4 } },
    { "Ascensão", { 5, 6, 0, 0 } },
    { "Drone Gótico", { 0, 0, 5, 6 } },
    { "Corredor de Neon", { 0, 2, 6, 3 } },
    { "Memória Apagada", { 0, 4, 5, 2 } },
};

const char* const NOTAS[NUM_NOTAS] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

int semitons (const Escala& escala, int grau)
{
    // floor division, so that -1 is degree 6 of the octave below
    int oitava = grau / 7;
    // Example: grau -1 gives oitava 0 and remainder -1, so oitava becomes -1 and d = 6, that is 12
    // below plus intervalos[6]; grau 9 gives oitava 1 and d = 2.
    if (grau % 7 < 0)
        --oitava;
    const int d = grau - 7 * oitava;
    return 12 * oitava + escala.intervalos[d];
}

void nomeAcorde (int grau, int tom, const Escala& escala, char* nome, char* romano)
{
    static const char* const MAI[7] = { "I", "II", "III", "IV", "V", "VI", "VII" };
    static const char* const MIN[7] = { "i", "ii", "iii", "iv", "v", "vi", "vii" };

    // Third and fifth are measured from the root, so triads that cross into the next octave still
    // get intervals 3..8. Example: Menor, degree 5 gives raiz 8, terca 12 - 8 = 4 and quinta 15 -
    // 8 = 7, a major triad.
    const int raiz = semitons (escala, grau);
    const int terca = semitons (escala, grau + 2) - raiz;
    const int quinta = semitons (escala, grau + 4) - raiz;

    // The fifth is tested before the third, so a diminished triad is named "B°" rather than "Bm°".
    const char* sufixo = quinta == 6 ? "°" : quinta == 8 ? "+"
                                         : terca == 3    ? "m"
                                                         : "";
    // The root can be negative or past 11 for degrees outside 0..6, hence the wrap into 0..11.
    int classe = (raiz + tom) % 12;
    if (classe < 0)
        classe += 12;
    std::snprintf (nome, 16, "%s%s", NOTAS[classe], sufixo);

    int indice = grau % 7;
    if (indice < 0)
        indice += 7;
    // Case follows the third alone: a diminished triad has a minor third and reads "ii°", an
    // augmented one reads "III+".
    const char* numeral = (terca == 3 ? MIN : MAI)[indice];
    const char* sufixoRomano = quinta == 8 ? "+" : quinta == 6 ? "°"
                                                               : "";
    std::snprintf (romano, 16, "%s%s", numeral, sufixoRomano);
}
} // namespace quibador
