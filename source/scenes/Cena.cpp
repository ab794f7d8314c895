#include "Cena.h"

#include <cmath>

float Cena::flash (double x, double tau) const
{
    if (x < -1.0)
        return 0.0f;
    const float f = float (std::exp (-(agora - x) / tau));
    // Settled: below this a flash moves no edge by one of the renderer's sub-pixel steps (the largest
    // use, 5 units at 3 device pixels each, moves it 1/273 of a pixel) nor any colour by a tenth of a
    // level, and a picture drawn from it stays as it is instead of being drawn again on every frame.
    return f < FLASH_MINIMO ? 0.0f : f;
}
