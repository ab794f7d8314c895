#pragma once

#include "Variante.h"

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
// Drum patterns: kick, snare and hi-hat lines, one character per sixteenth of the bar.
struct Bateria
{
    const char* nome;
    const char* bumbo;
    const char* caixa;
    const char* chimbal;
};

// Bass rhythms: "R" root, "O" root an octave up, "5" the fifth, "-" holds the note before, "." rests.
struct RitmoBaixo
{
    const char* nome;
    const char* linha;
};

// Sections of the 32-bar song ("Faixa"): length in bars and which groups play.
struct Secao
{
    const char* nome;
    int compassos;
    bool bateria, baixo, arpejo, melodia, pad;
};

constexpr int NUM_BATERIAS = 5;
constexpr int NUM_RITMOS_BAIXO = 5;
constexpr int NUM_ARPEJOS = 5;
constexpr int NUM_SECOES = 5;
constexpr int NUM_ARRANJOS = 2;

extern const Bateria BATERIAS[NUM_BATERIAS];
extern const RitmoBaixo RITMOS_BAIXO[NUM_RITMOS_BAIXO];
extern const char* const ARPEJOS[NUM_ARPEJOS];
extern const Secao SECOES[NUM_SECOES];
extern const char* const ARRANJOS[NUM_ARRANJOS];

// The groove's feels, from none to strong (UTF-8).
constexpr int NUM_SENTIR = 4;
extern const char* const NOMES_SENTIR[NUM_SENTIR];

// The section of bar c of the 32-bar cycle (0..31).
int secaoDoCompasso (int c);

// Arpeggio tone index 0..5 (chord tone i % 3, i / 3 octaves up) of a mode at a position in the bar;
// `acaso` is the step's hash, used by "Caos".
int indiceArpejo (int modo, int pos, float acaso);

// The step hash: a number in [0, 1) from a sixteenth index, a multiplier and an offset.
float hashPasso (long long n, unsigned m, unsigned s);
} // namespace QUIBADOR_MOTOR
} // namespace quibador
