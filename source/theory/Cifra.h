#pragma once

#include <cstdint>

namespace quibador
{
// The qualities a held chord is read as (the single note last: its root alone).
enum Qualidade : int8_t
{
    QUALIDADE_MAIOR,
    QUALIDADE_MENOR,
    QUALIDADE_DIMINUTA,
    QUALIDADE_AUMENTADA,
    QUALIDADE_SUS2,
    QUALIDADE_SUS4,
    QUALIDADE_SETIMA,
    QUALIDADE_SETIMA_MAIOR,
    QUALIDADE_MENOR_SETIMA,
    QUALIDADE_MEIO_DIMINUTA,
    QUALIDADE_DIMINUTA_SETIMA,
    QUALIDADE_SEXTA,
    QUALIDADE_MENOR_SEXTA,
    QUALIDADE_ADD9,
    QUALIDADE_POTENCIA,
    QUALIDADE_NOTA,
    QUALIDADE_OUTRA, // no known shape: the lowest note is taken as the root
    NUM_QUALIDADES
};

// Suffix of each quality in a chord name ("", "m", "°", "+", "sus2", ..., "5").
extern const char* const SUFIXOS_QUALIDADE[NUM_QUALIDADES];

// A chord read from held notes: root pitch class (0 = C) and quality; raiz -1 when nothing is held.
struct AcordeTocado
{
    int8_t raiz = -1;
    Qualidade qualidade = QUALIDADE_OUTRA;
};

// Reads the set of held pitch classes (bit c = pitch class c above C) as a chord, in any inversion and
// spacing; `grave` is the pitch class of the lowest held note. A set that reads as more than one chord
// (C6 and Am7) is read from the lowest note when one of the readings has it as root. Allocation free.
AcordeTocado reconhecerAcorde (uint16_t classes, int grave);

// The scale degree (0..6) nearest to a pitch class in a key and scale (of two equally near, the upper),
// as the note organizer pulls a played note onto the scale.
struct Escala;
int grauDaClasse (int classe, int tom, const Escala& escala);

// "Am7", "C#sus4", "G5": the name of a read chord into a buffer of at least 16 bytes ("" when none).
void nomeTocado (AcordeTocado acorde, char* nome);

// Four bar degrees from text: "1,6,3,7" (1-based) or roman numerals "i,VI,III,VII" (any case, with an
// optional "°", "o" or "+"). Returns false and leaves `graus` untouched when the text is not that.
bool lerGraus (const char* texto, int32_t graus[4]);
} // namespace quibador
