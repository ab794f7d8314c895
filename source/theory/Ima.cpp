/*
 * Names the three magnet modes and defines the magnet, which tries offsets 0, -1, +1, -2, ...
 * until the degree lands on the triad's root, third or fifth.
 */
#include "Ima.h"

namespace quibador
{
const char* const IMAS[NUM_IMAS] = { "Livre", "Tempos fortes", "Total" };

int imantar (int grau, int acorde)
{
    static const int ordem[7] = { 0, -1, 1, -2, 2, -3, 3 };
    for (int desvio : ordem)
    {
        int r = (grau + desvio - acorde) % 7;
        if (r < 0)
            r += 7;
        if (r == 0 || r == 2 || r == 4)
            return grau + desvio;
    }
    return grau;
}
} // namespace quibador
