#pragma once

#include <cstdint>

namespace quibador
{
// One melody step: a rest, or a scale degree with an octave shift and a tie into the next step.
// Four bytes, copied and stored as one 32-bit word (`ativo` in the lowest byte).
struct Step
{
    uint8_t ativo = 0;
    int8_t grau = 0;
    int8_t oitava = 0;
    uint8_t liga = 0;

    bool operator== (const Step& o) const
    {
        return ativo == o.ativo && grau == o.grau && oitava == o.oitava && liga == o.liga;
    }
    bool operator!= (const Step& o) const { return ! (*this == o); }
};
static_assert (sizeof (Step) == 4, "a step is one 32-bit word");

constexpr int NUM_PASSOS = 16;

// The melody every new instance starts with (and program 0's track).
extern const char* const MELODIA_PADRAO;

// Reads the short notation ("5 . 3 1_ 7,_ 5'") into steps from index 0. The caller clears the array
// first: steps past the last token keep their value. A null text reads as empty.
void lerMelodia (const char* texto, Step* passos);

// Composes a new 16-step melody from the random state, which is advanced in place.
void decretar (Step* passos, uint32_t& semente);

// Mixes the time (a millisecond counter) into the decree's state, before a decree.
inline uint32_t misturarSemente (uint32_t semente, uint32_t milissegundos)
{
    return semente * 1664525u + milissegundos + 1013904223u;
}

// The decree number shown to the user, 1000..9999.
inline int numeroDecreto (uint32_t semente)
{
    return int (semente % 9000u) + 1000;
}
} // namespace quibador
