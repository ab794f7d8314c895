#pragma once

// The vector width the engine's widest loops run at, chosen once per process. The pad's oscillators and
// filters and the room's lines are built twice, for the SSE2 baseline every x86-64 processor runs and for
// AVX2 (`QUIBADOR_AVX2` on the second copy); `escolherLargura` gives the AVX2 copy where the processor has
// it. Both copies give the same bits, so the choice changes the cost, never the sound.

namespace quibador
{
#if defined(__x86_64__)
    #define QUIBADOR_COM_AVX2 1
    #define QUIBADOR_AVX2 __attribute__ ((target ("avx2")))

// Whether this processor runs AVX2 (read once; the first call is made while the library loads).
inline bool temAvx2()
{
    static const bool tem = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return tem;
}
#else
    #define QUIBADOR_COM_AVX2 0

inline bool temAvx2()
{
    return false;
}
#endif

template <typename Funcao>
Funcao escolherLargura (Funcao sse2, [[maybe_unused]] Funcao avx2)
{
    return temAvx2() ? avx2 : sse2;
}
} // namespace quibador
