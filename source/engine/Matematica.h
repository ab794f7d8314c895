#pragma once

// The few math functions the engine calls per sample, in one of two builds chosen at compile time:
//  - exact (QUIBADOR_MATEMATICA_EXATA): the standard functions, the reference sound;
//  - fast (the default, in every shipped build): short polynomials on four values at a time, inlined,
//    in plain single-precision arithmetic (SSE2 on x86-64, NEON on ARM, through the compiler's vector
//    types). No fused multiply-add and no table: the same bits on every processor.
// The callers gather the values of one sample into groups of four (`Quatro`) so that one evaluation
// serves a whole group. Each build has its own inline namespace (Variante.h). The error of each fast
// function against the standard one over the engine's input range is tabled by the accuracy test; the
// benchmark prints their cost next to the C library's and SLEEF's.

#include "Variante.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
namespace mat
{
// Four values worked on together (the compiler's vector of four floats: lanes are read and written
// with [i], and the four are built at once as Quatro { a, b, c, d }).
typedef float Quatro __attribute__ ((vector_size (16)));

// The fast functions, on four lanes. Domains: exp2 and exp any value (0 below 2^-126, clamped at
// 2^126); sin |x| < 1e5; tan |x| <= 0.45 pi (the filters' cut-offs stay below 0.45 of the rate); tanh any value.
namespace rapido
{
typedef Quatro V4;
typedef int32_t I4 __attribute__ ((vector_size (16)));
typedef uint32_t U4 __attribute__ ((vector_size (16)));

inline V4 todos (float x) { return V4 { x, x, x, x }; }

inline V4 escolher (I4 mascara, V4 sim, V4 nao)
{
    I4 a, b;
    std::memcpy (&a, &sim, sizeof a);
    std::memcpy (&b, &nao, sizeof b);
    const I4 r = (a & mascara) | (b & ~mascara);
    V4 v;
    std::memcpy (&v, &r, sizeof v);
    return v;
}

// Nearest integer (ties to even) of values below 2^22 in magnitude, by the rounding of an addition.
inline V4 arredondar (V4 x)
{
    const V4 m = todos (12582912.0f); // 1.5 * 2^23
    const V4 t = x + m;
    return t - m;
}

// 2^n for whole n in -126..127, built from the exponent bits.
inline V4 potenciaDois (V4 n)
{
    const I4 e = (__builtin_convertvector (n, I4) + 127) << 23;
    V4 v;
    std::memcpy (&v, &e, sizeof v);
    return v;
}

inline V4 minimo (V4 a, V4 b) { return escolher (a < b, a, b); }
inline V4 maximo (V4 a, V4 b) { return escolher (a > b, a, b); }

// The polynomials are evaluated in Estrin's order (pairs, then pairs of pairs) rather than Horner's:
// the same accuracy with half the chain of dependent operations.

// e^f for |f| <= ln(2) / 2, Taylor to the 7th power: error below 1e-8 there.
inline V4 expCurta (V4 f)
{
    const V4 f2 = f * f;
    const V4 f4 = f2 * f2;
    const V4 p01 = todos (1.0f) + f;
    const V4 p23 = todos (0.5f) + f * todos (1.0f / 6.0f);
    const V4 p45 = todos (1.0f / 24.0f) + f * todos (1.0f / 120.0f);
    const V4 p67 = todos (1.0f / 720.0f) + f * todos (1.0f / 5040.0f);
    return (p01 + f2 * p23) + f4 * (p45 + f2 * p67);
}

inline V4 exp2 (V4 x)
{
    const I4 zero = x < todos (-126.0f);
    x = minimo (maximo (x, todos (-126.0f)), todos (126.0f));
    const V4 n = arredondar (x);
    const V4 f = (x - n) * todos (0.693147180559945f); // |f| <= ln(2) / 2
    return escolher (zero, todos (0.0f), expCurta (f) * potenciaDois (n));
}

inline V4 exp (V4 x)
{
    const I4 zero = x < todos (-87.3f);
    x = minimo (maximo (x, todos (-87.3f)), todos (87.3f));
    const V4 n = arredondar (x * todos (1.44269504088896f));
    // x - n ln 2 in two parts, so that the reduction itself loses nothing
    const V4 f = (x - n * todos (0.693145751953125f)) - n * todos (1.42860682030941723212e-6f);
    return escolher (zero, todos (0.0f), expCurta (f) * potenciaDois (n));
}

// sin and cos of |r| <= pi / 2 by their Taylor series (errors below 1e-9 there).
inline V4 senoCurto (V4 r)
{
    const V4 r2 = r * r;
    const V4 r4 = r2 * r2;
    // 1/3! - r^2/5! + r^4/7! - r^6/9! + r^8/11! - r^10/13!
    const V4 a = todos (1.0f / 6.0f) - r2 * todos (1.0f / 120.0f);
    const V4 b = todos (1.0f / 5040.0f) - r2 * todos (1.0f / 362880.0f);
    const V4 c = todos (1.0f / 39916800.0f) - r2 * todos (1.0f / 6227020800.0f);
    const V4 p = a + r4 * (b + r4 * c);
    return r - r * r2 * p;
}

inline V4 cossenoCurto (V4 r)
{
    const V4 r2 = r * r;
    const V4 r4 = r2 * r2;
    // 1/2! - r^2/4! + r^4/6! - r^6/8! + r^8/10! - r^10/12! + r^12/14!
    const V4 a = todos (0.5f) - r2 * todos (1.0f / 24.0f);
    const V4 b = todos (1.0f / 720.0f) - r2 * todos (1.0f / 40320.0f);
    const V4 c = todos (1.0f / 3628800.0f) - r2 * todos (1.0f / 479001600.0f);
    const V4 d = todos (1.0f / 87178291200.0f);
    const V4 r8 = r4 * r4;
    const V4 p = (a + r4 * b) + r8 * (c + r4 * d);
    return todos (1.0f) - r2 * p;
}

inline V4 sin (V4 x)
{
    // x = q pi + r, |r| <= pi / 2; sin x = (-1)^q sin r
    const V4 q = arredondar (x * todos (0.318309886183791f));
    const V4 r = ((x - q * todos (3.140625f)) - q * todos (9.67502593994140625e-4f))
                 - q * todos (1.509957990978376432e-7f);
    const U4 impar = __builtin_convertvector (__builtin_convertvector (q, I4), U4) << 31;
    const V4 s = senoCurto (r);
    U4 b;
    std::memcpy (&b, &s, sizeof b);
    b ^= impar;
    V4 v;
    std::memcpy (&v, &b, sizeof v);
    return v;
}

inline V4 tan (V4 x) { return senoCurto (x) / cossenoCurto (x); }

// tanh as a ratio of an odd and an even polynomial, accurate to a few units in the last place;
// beyond |x| = 7.9 it is 1 to within 3e-7.
inline V4 tanh (V4 x)
{
    const I4 minusculo = (x < todos (0.0004f)) & (x > todos (-0.0004f));
    const V4 y = minimo (maximo (x, todos (-7.90531110763549805f)), todos (7.90531110763549805f));
    const V4 y2 = y * y;
    const V4 y4 = y2 * y2;
    const V4 y8 = y4 * y4;
    const V4 n01 = todos (4.89352455891786e-03f) + y2 * todos (6.37261928875436e-04f);
    const V4 n23 = todos (1.48572235717979e-05f) + y2 * todos (5.12229709037114e-08f);
    const V4 n45 = todos (-8.60467152213735e-11f) + y2 * todos (2.00018790482477e-13f);
    const V4 n6 = todos (-2.76076847742355e-16f);
    const V4 p = y * ((n01 + y4 * n23) + y8 * (n45 + y4 * n6));
    const V4 d01 = todos (4.89352518554385e-03f) + y2 * todos (2.26843463243900e-03f);
    const V4 d23 = todos (1.18534705686654e-04f) + y2 * todos (1.19825839466702e-06f);
    const V4 q = d01 + y4 * d23;
    return escolher (minusculo, x, p / q);
}
} // namespace rapido

#if defined(QUIBADOR_MATEMATICA_EXATA)
constexpr bool EXATA = true;
inline constexpr const char* NOME = "standard library";

inline float tanh (float x) { return std::tanh (x); }
inline float exp (float x) { return std::exp (x); }
inline float exp2 (float x) { return std::exp2 (x); }
inline float sin (float x) { return std::sin (x); }
inline float tan (float x) { return std::tan (x); }

#define QUIBADOR_POR_VALOR(f)                                                                              \
    inline Quatro f (Quatro q)                                                                             \
    {                                                                                                      \
        return Quatro { std::f (q[0]), std::f (q[1]), std::f (q[2]), std::f (q[3]) };                     \
    }
QUIBADOR_POR_VALOR (tanh)
QUIBADOR_POR_VALOR (exp)
QUIBADOR_POR_VALOR (exp2)
QUIBADOR_POR_VALOR (sin)
QUIBADOR_POR_VALOR (tan)
#undef QUIBADOR_POR_VALOR
#else
constexpr bool EXATA = false;
inline constexpr const char* NOME = "fast polynomials, 4 lanes";

inline Quatro tanh (Quatro q) { return rapido::tanh (q); }
inline Quatro exp (Quatro q) { return rapido::exp (q); }
inline Quatro exp2 (Quatro q) { return rapido::exp2 (q); }
inline Quatro sin (Quatro q) { return rapido::sin (q); }
inline Quatro tan (Quatro q) { return rapido::tan (q); }

inline float tanh (float x) { return rapido::tanh (rapido::todos (x))[0]; }
inline float exp (float x) { return rapido::exp (rapido::todos (x))[0]; }
inline float exp2 (float x) { return rapido::exp2 (rapido::todos (x))[0]; }
inline float sin (float x) { return rapido::sin (rapido::todos (x))[0]; }
inline float tan (float x) { return rapido::tan (rapido::todos (x))[0]; }
#endif
} // namespace mat
} // namespace QUIBADOR_MOTOR
} // namespace quibador
