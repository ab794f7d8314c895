#pragma once

// The few math functions the engine calls per sample, in one of two builds chosen at compile time:
//  - exact (QUIBADOR_MATEMATICA_EXATA): the standard functions, the reference sound;
//  - fast (the default, in every shipped build): short polynomials on four or eight values at a time,
//    inlined, in plain single-precision arithmetic (SSE2 on x86-64, NEON on ARM, through the compiler's
//    vector types). No fused multiply-add and no table: the same bits on every processor, and in every
//    lane the same bits as alone.
// The callers gather values into groups of four (`Quatro`) or eight (`Oito`): the values of one sample,
// or the same value of successive samples of a run, so that one evaluation serves a whole group. Each
// build has its own inline namespace (Variante.h). The error of each fast
// function against the standard one over the engine's input range is tabled by the accuracy test; the
// benchmark prints their cost next to the C library's and SLEEF's.

#include "Variante.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The fast functions are always inlined: then each caller, built for SSE2 or for AVX2, has its own
// copy, and no eight-lane value ever crosses a call.
#define QUIBADOR_SEMPRE_EM_LINHA inline __attribute__ ((always_inline))

// Eight-lane values pass between inline functions only, never across a library boundary: the ABI note
// GCC gives for them without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
namespace mat
{
// Four values worked on together (the compiler's vector of four floats: lanes are read and written
// with [i], and the four are built at once as Quatro { a, b, c, d }).
typedef float Quatro __attribute__ ((vector_size (16)));

// Eight values worked on together: two samples' groups of four side by side (SSE2 does them as two
// halves, interleaved; AVX2 in one register).
typedef float Oito __attribute__ ((vector_size (32)));

// The fast functions, on four or eight lanes (each lane gives the same bits either way). Domains: exp2
// and exp any value (0 below 2^-126, clamped at 2^126); sin |x| < 1e5; tan |x| <= 0.45 pi (the filters'
// cut-offs stay below 0.45 of the rate); tanh any value.
namespace rapido
{
typedef Quatro V4;

// The integer vectors of the same lanes.
template <class V>
struct Lanes;
template <>
struct Lanes<Quatro>
{
    typedef int32_t I __attribute__ ((vector_size (16)));
    typedef uint32_t U __attribute__ ((vector_size (16)));
};
template <>
struct Lanes<Oito>
{
    typedef int32_t I __attribute__ ((vector_size (32)));
    typedef uint32_t U __attribute__ ((vector_size (32)));
};

template <class V = Quatro>
QUIBADOR_SEMPRE_EM_LINHA V todos (float x)
{
    V v {};
    for (unsigned i = 0; i < sizeof (V) / sizeof (float); ++i)
        v[i] = x;
    return v;
}

template <class V, class I = typename Lanes<V>::I>
QUIBADOR_SEMPRE_EM_LINHA V escolher (I mascara, V sim, V nao)
{
    I a, b;
    std::memcpy (&a, &sim, sizeof a);
    std::memcpy (&b, &nao, sizeof b);
    const I r = (a & mascara) | (b & ~mascara);
    V v;
    std::memcpy (&v, &r, sizeof v);
    return v;
}

// Nearest integer (ties to even) of values below 2^22 in magnitude, by the rounding of an addition.
template <class V>
QUIBADOR_SEMPRE_EM_LINHA V arredondar (V x)
{
    const V m = todos<V> (12582912.0f); // 1.5 * 2^23
    const V t = x + m;
    return t - m;
}

// 2^n for whole n in -126..127, built from the exponent bits.
template <class V>
QUIBADOR_SEMPRE_EM_LINHA V potenciaDois (V n)
{
    typedef typename Lanes<V>::I I;
    const I e = (__builtin_convertvector(n, I) + 127) << 23;
    V v;
    std::memcpy (&v, &e, sizeof v);
    return v;
}

template <class V>
QUIBADOR_SEMPRE_EM_LINHA V minimo (V a, V b)
{
    return escolher (a < b, a, b);
}
template <class V>
QUIBADOR_SEMPRE_EM_LINHA V maximo (V a, V b)
{
    return escolher (a > b, a, b);
}

// The polynomials are evaluated in Estrin's order (pairs, then pairs of pairs) rather than Horner's:
// the same accuracy with half the chain of dependent operations.

// e^f for |f| <= ln(2) / 2, Taylor to the 7th power: error below 1e-8 there.
template <class V>
QUIBADOR_SEMPRE_EM_LINHA V expCurta (V f)
{
    const V f2 = f * f;
    const V f4 = f2 * f2;
    const V p01 = todos<V> (1.0f) + f;
    const V p23 = todos<V> (0.5f) + f * todos<V> (1.0f / 6.0f);
    const V p45 = todos<V> (1.0f / 24.0f) + f * todos<V> (1.0f / 120.0f);
    const V p67 = todos<V> (1.0f / 720.0f) + f * todos<V> (1.0f / 5040.0f);
    return (p01 + f2 * p23) + f4 * (p45 + f2 * p67);
}

template <class V>
QUIBADOR_SEMPRE_EM_LINHA V exp2 (V x)
{
    const auto zero = x < todos<V> (-126.0f);
    x = minimo (maximo (x, todos<V> (-126.0f)), todos<V> (126.0f));
    const V n = arredondar (x);
    const V f = (x - n) * todos<V> (0.693147180559945f); // |f| <= ln(2) / 2
    return escolher (zero, todos<V> (0.0f), expCurta (f) * potenciaDois (n));
}

template <class V>
QUIBADOR_SEMPRE_EM_LINHA V exp (V x)
{
    const auto zero = x < todos<V> (-87.3f);
    x = minimo (maximo (x, todos<V> (-87.3f)), todos<V> (87.3f));
    const V n = arredondar (x * todos<V> (1.44269504088896f));
    // x - n ln 2 in two parts, so that the reduction itself loses nothing
    const V f = (x - n * todos<V> (0.693145751953125f)) - n * todos<V> (1.42860682030941723212e-6f);
    return escolher (zero, todos<V> (0.0f), expCurta (f) * potenciaDois (n));
}

// sin and cos of |r| <= pi / 2 by their Taylor series (errors below 1e-9 there).
template <class V>
QUIBADOR_SEMPRE_EM_LINHA V senoCurto (V r)
{
    const V r2 = r * r;
    const V r4 = r2 * r2;
    // 1/3! - r^2/5! + r^4/7! - r^6/9! + r^8/11! - r^10/13!
    const V a = todos<V> (1.0f / 6.0f) - r2 * todos<V> (1.0f / 120.0f);
    const V b = todos<V> (1.0f / 5040.0f) - r2 * todos<V> (1.0f / 362880.0f);
    const V c = todos<V> (1.0f / 39916800.0f) - r2 * todos<V> (1.0f / 6227020800.0f);
    const V p = a + r4 * (b + r4 * c);
    return r - r * r2 * p;
}

template <class V>
QUIBADOR_SEMPRE_EM_LINHA V cossenoCurto (V r)
{
    const V r2 = r * r;
    const V r4 = r2 * r2;
    // 1/2! - r^2/4! + r^4/6! - r^6/8! + r^8/10! - r^10/12! + r^12/14!
    const V a = todos<V> (0.5f) - r2 * todos<V> (1.0f / 24.0f);
    const V b = todos<V> (1.0f / 720.0f) - r2 * todos<V> (1.0f / 40320.0f);
    const V c = todos<V> (1.0f / 3628800.0f) - r2 * todos<V> (1.0f / 479001600.0f);
    const V d = todos<V> (1.0f / 87178291200.0f);
    const V r8 = r4 * r4;
    const V p = (a + r4 * b) + r8 * (c + r4 * d);
    return todos<V> (1.0f) - r2 * p;
}

template <class V>
QUIBADOR_SEMPRE_EM_LINHA V sin (V x)
{
    typedef typename Lanes<V>::I I;
    typedef typename Lanes<V>::U U;
    // x = q pi + r, |r| <= pi / 2; sin x = (-1)^q sin r
    const V q = arredondar (x * todos<V> (0.318309886183791f));
    const V r = ((x - q * todos<V> (3.140625f)) - q * todos<V> (9.67502593994140625e-4f))
                - q * todos<V> (1.509957990978376432e-7f);
    const U impar = __builtin_convertvector(__builtin_convertvector(q, I), U) << 31;
    const V s = senoCurto (r);
    U b;
    std::memcpy (&b, &s, sizeof b);
    b ^= impar;
    V v;
    std::memcpy (&v, &b, sizeof v);
    return v;
}

template <class V>
QUIBADOR_SEMPRE_EM_LINHA V tan (V x)
{
    return senoCurto (x) / cossenoCurto (x);
}

// tanh as a ratio of an odd and an even polynomial, accurate to a few units in the last place;
// beyond |x| = 7.9 it is 1 to within 3e-7.
template <class V>
QUIBADOR_SEMPRE_EM_LINHA V tanh (V x)
{
    const auto minusculo = (x < todos<V> (0.0004f)) & (x > todos<V> (-0.0004f));
    const V y = minimo (maximo (x, todos<V> (-7.90531110763549805f)), todos<V> (7.90531110763549805f));
    const V y2 = y * y;
    const V y4 = y2 * y2;
    const V y8 = y4 * y4;
    const V n01 = todos<V> (4.89352455891786e-03f) + y2 * todos<V> (6.37261928875436e-04f);
    const V n23 = todos<V> (1.48572235717979e-05f) + y2 * todos<V> (5.12229709037114e-08f);
    const V n45 = todos<V> (-8.60467152213735e-11f) + y2 * todos<V> (2.00018790482477e-13f);
    const V n6 = todos<V> (-2.76076847742355e-16f);
    const V p = y * ((n01 + y4 * n23) + y8 * (n45 + y4 * n6));
    const V d01 = todos<V> (4.89352518554385e-03f) + y2 * todos<V> (2.26843463243900e-03f);
    const V d23 = todos<V> (1.18534705686654e-04f) + y2 * todos<V> (1.19825839466702e-06f);
    const V q = d01 + y4 * d23;
    return escolher (minusculo, x, p / q);
}
} // namespace rapido

#if defined(QUIBADOR_MATEMATICA_EXATA)
constexpr bool EXATA = true;
inline constexpr const char* NOME = "standard library";

QUIBADOR_SEMPRE_EM_LINHA float tanh (float x) { return std::tanh (x); }
QUIBADOR_SEMPRE_EM_LINHA float exp (float x) { return std::exp (x); }
QUIBADOR_SEMPRE_EM_LINHA float exp2 (float x) { return std::exp2 (x); }
QUIBADOR_SEMPRE_EM_LINHA float sin (float x) { return std::sin (x); }
QUIBADOR_SEMPRE_EM_LINHA float tan (float x) { return std::tan (x); }

    #define QUIBADOR_POR_VALOR(f)                                                         \
        QUIBADOR_SEMPRE_EM_LINHA Quatro f (Quatro q)                                      \
        {                                                                                 \
            return Quatro { std::f (q[0]), std::f (q[1]), std::f (q[2]), std::f (q[3]) }; \
        }                                                                                 \
        QUIBADOR_SEMPRE_EM_LINHA Oito f (Oito q)                                          \
        {                                                                                 \
            return Oito { std::f (q[0]), std::f (q[1]), std::f (q[2]), std::f (q[3]),     \
                          std::f (q[4]), std::f (q[5]), std::f (q[6]), std::f (q[7]) };   \
        }
QUIBADOR_POR_VALOR (tanh)
QUIBADOR_POR_VALOR (exp)
QUIBADOR_POR_VALOR (exp2)
QUIBADOR_POR_VALOR (sin)
QUIBADOR_POR_VALOR (tan)
    #undef QUIBADOR_POR_VALOR
#else
constexpr bool EXATA = false;
inline constexpr const char* NOME = "fast polynomials, 4 or 8 lanes";

QUIBADOR_SEMPRE_EM_LINHA Quatro tanh (Quatro q) { return rapido::tanh (q); }
QUIBADOR_SEMPRE_EM_LINHA Quatro exp (Quatro q) { return rapido::exp (q); }
QUIBADOR_SEMPRE_EM_LINHA Quatro exp2 (Quatro q) { return rapido::exp2 (q); }
QUIBADOR_SEMPRE_EM_LINHA Quatro sin (Quatro q) { return rapido::sin (q); }
QUIBADOR_SEMPRE_EM_LINHA Quatro tan (Quatro q) { return rapido::tan (q); }
QUIBADOR_SEMPRE_EM_LINHA Oito tanh (Oito q) { return rapido::tanh (q); }
QUIBADOR_SEMPRE_EM_LINHA Oito exp (Oito q) { return rapido::exp (q); }
QUIBADOR_SEMPRE_EM_LINHA Oito exp2 (Oito q) { return rapido::exp2 (q); }
QUIBADOR_SEMPRE_EM_LINHA Oito sin (Oito q) { return rapido::sin (q); }
QUIBADOR_SEMPRE_EM_LINHA Oito tan (Oito q) { return rapido::tan (q); }

QUIBADOR_SEMPRE_EM_LINHA float tanh (float x) { return rapido::tanh (rapido::todos (x))[0]; }
QUIBADOR_SEMPRE_EM_LINHA float exp (float x) { return rapido::exp (rapido::todos (x))[0]; }
QUIBADOR_SEMPRE_EM_LINHA float exp2 (float x) { return rapido::exp2 (rapido::todos (x))[0]; }
QUIBADOR_SEMPRE_EM_LINHA float sin (float x) { return rapido::sin (rapido::todos (x))[0]; }
QUIBADOR_SEMPRE_EM_LINHA float tan (float x) { return rapido::tan (rapido::todos (x))[0]; }
#endif
} // namespace mat
} // namespace QUIBADOR_MOTOR
} // namespace quibador

#pragma GCC diagnostic pop
