#pragma once

#include <cmath>

namespace quibador
{
// Selector parameters are plain 0..1 floats; a selector with n choices stores index / (n - 1).
// Reading rounds v * (n - 1) to the nearest integer (halves away from zero) and clamps it.
// Anything that is not a finite number reads as the first choice.
inline int indiceSeletor (float v, int n)
{
    const float x = v * float (n - 1);
    if (! (x >= 0.0f))
        return 0;
    if (x >= float (n - 1))
        return n - 1;
    return int (std::round (x));
}

constexpr float valorSeletor (int indice, int n)
{
    return float (indice) / float (n - 1);
}

// "arranjo": nearest integer (halves away from zero) greater than 0.
inline bool arranjoFaixa (float v)
{
    return std::round (v) > 0.0f;
}
} // namespace quibador
