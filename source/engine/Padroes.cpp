/*
 * Fixed tables of drum patterns, bass rhythms, arpeggio modes, song sections and feel names, plus
 * pure functions that read them: a bar's section from the summed section lengths, an arpeggio tone
 * index from mode and position, and a repeatable hash of a sixteenth.
 */
#include "Padroes.h"

#include <algorithm>
#include <cstdint>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
const Bateria BATERIAS[NUM_BATERIAS] = {
    { "Synthwave", "x...x...x...x...", "....x.......x...", "x.o.x.o.x.o.x.o." },
    { "Darkwave", "X.....x.x.......", "....x.......x...", "xxxxxxxxxxxxxxxx" },
    { "Cyberpunk", "X..x..x...x..x..", "....x.......x..x", "x.x.x.x.x.x.x.x." },
    { "Motorik", "X...x.x.X...x.x.", "....x.......x...", "x.x.x.x.x.x.x.x." },
    { "Meio tempo", "X.........x.....", "........x.......", "x.x.x.x.x.x.x.xo" },
};

const RitmoBaixo RITMOS_BAIXO[NUM_RITMOS_BAIXO] = {
    { "Galope", "R.RRR.RRR.RRR.RR" },
    { "Rolante", "RRORRRORRRORRROR" },
    { "Oitavas", "R.O.R.O.R.O.R.O." },
    { "Gótico", "R---R---5---R---" },
    { "Pulso", "R.R.R.R.R.R.R.R." },
};

const char* const ARPEJOS[NUM_ARPEJOS] = { "Sobe", "Desce", "Vai e volta", "Cascata", "Caos" };

const Secao SECOES[NUM_SECOES] = {
    { "INTRO", 4, false, false, true, false, true },
    { "VERSO", 8, true, true, true, false, true },
    { "REFRÃO", 8, true, true, true, true, true },
    { "PONTE", 4, false, false, true, true, true },
    { "REFRÃO FINAL", 8, true, true, true, true, true },
};

const char* const ARRANJOS[NUM_ARRANJOS] = { "Loop", "Faixa" };

const char* const NOMES_SENTIR[NUM_SENTIR] = { "NENHUM", "LEVE", u8"MÉDIO", "FORTE" };

// Adds section lengths until bar c falls inside one: with 4, 8, 8, 4 and 8 bars, c = 13 passes
// ends 4 and 12 and stops at 20, giving section 2; any c at or past 32 gets the last section.
int secaoDoCompasso (int c)
{
    int fim = 0;
    for (int s = 0; s < NUM_SECOES; ++s)
    {
        fim += SECOES[s].compassos;
        if (c < fim)
            return s;
    }
    return NUM_SECOES - 1;
}

int indiceArpejo (int modo, int pos, float acaso)
{
    static const int vaiEVolta[6] = { 0, 1, 2, 3, 2, 1 };
    switch (modo)
    {
        case 0: return pos % 4;
        case 1: return 3 - pos % 4;
        case 2: return vaiEVolta[pos % 6];
        // Cascade climbs 0..5 and then steps back down, so j = 6 gives 4 and j = 7 gives 3, in a
        // cycle of eight.
        case 3:
        {
            const int j = pos % 8;
            return j < 6 ? j : 10 - j;
        }
        // The min keeps 6 * acaso from rounding up to 6 when acaso is just below 1.
        default: return std::min (int (6.0f * acaso), 5);
    }
}

float hashPasso (long long n, unsigned m, unsigned s)
{
    uint32_t x = uint32_t (uint64_t (n)) * uint32_t (m) + uint32_t (s);
    x ^= x >> 16;
    x *= 2146121005u;
    x ^= x >> 15;
    x *= 2221713035u;
    // x >> 8 holds 24 bits and x >> 24 holds 8, so r stays below 2^24 and the quotient stays in
    // [0, 1).
    const uint32_t r = (x >> 8) ^ (x >> 24);
    return float (r) / 16777216.0f;
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
