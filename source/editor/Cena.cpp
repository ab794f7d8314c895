/*
 * Computes a flash decaying from time x; x below -1 gives zero.
 */
#include "Cena.h"

#include <cmath>

float Cena::flash (double x, double tau) const
{
    return x < -1.0 ? 0.0f : float (std::exp (-(agora - x) / tau));
}
