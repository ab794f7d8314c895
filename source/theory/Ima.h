#pragma once

namespace quibador
{
constexpr int NUM_IMAS = 3;
extern const char* const IMAS[NUM_IMAS];

// The scale magnet: the nearest tone of the triad on `acorde` (lower one on a tie). Keeps the octave.
int imantar (int grau, int acorde);
} // namespace quibador
