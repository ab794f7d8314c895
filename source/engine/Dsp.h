#pragma once

#include "Matematica.h"
#include "Quibador.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Small signal-processing pieces shared by the drums, the tonal voices and the master chain.
namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
namespace dsp
{
constexpr float PI = 3.14159265358979f;
constexpr float DOIS_PI = 6.28318530717959f;

inline CoefSvf coefSvf (float corte, float k, float sampleRate)
{
    const float g = std::tan (PI * corte / sampleRate);
    CoefSvf c;
    c.a1 = 1.0f / (1.0f + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    c.k = k;
    return c;
}

// One tick; returns the low-pass output and leaves band-pass and high-pass in the record.
inline float tick (Svf& s, const CoefSvf& c, float x)
{
    const float d = x - s.ic2;
    const float banda = c.a1 * s.ic1 + c.a2 * d;
    const float grave = s.ic2 + c.a2 * s.ic1 + c.a3 * d;
    s.ic1 = 2.0f * banda - s.ic1;
    s.ic2 = 2.0f * grave - s.ic2;
    s.banda = banda;
    s.agudo = x - c.k * banda - grave;
    return grave;
}

// 32-bit xorshift noise in [-1, 1).
inline float sortearRuido (uint32_t& estado)
{
    uint32_t x = estado;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    estado = x;
    return float (int32_t (x)) * (1.0f / 2147483648.0f);
}

// Band-limited step correction.
inline float blep (float fase, float dt)
{
    if (fase < dt)
    {
        const float t = fase / dt;
        return 2.0f * t - t * t - 1.0f;
    }
    if (fase > 1.0f - dt)
    {
        const float t = (fase - 1.0f) / dt;
        return t * t + 2.0f * t + 1.0f;
    }
    return 0.0f;
}

inline float passoFase (float frequencia, float sampleRate) { return std::min (frequencia / sampleRate, 0.45f); }

inline void avancar (float& fase, float dt)
{
    fase += dt;
    if (fase >= 1.0f)
        fase -= 1.0f;
}

inline float meiaVolta (float fase, float deslocamento)
{
    const float p = fase + deslocamento;
    return p >= 1.0f ? p - 1.0f : p;
}

// A saw of phase step dt (passoFase of its frequency).
inline float serraPasso (float& fase, float dt)
{
    const float p = fase;
    const float y = 2.0f * p - 1.0f - blep (p, dt);
    avancar (fase, dt);
    return y;
}

inline float serra (float& fase, float frequencia, float sampleRate)
{
    return serraPasso (fase, passoFase (frequencia, sampleRate));
}

// A rectangle that is high for `largura` of the cycle (0.5: square, 0.35: the arpeggio's pulse), of
// phase step dt.
inline float pulsoPasso (float& fase, float dt, float largura)
{
    const float p = fase;
    const float y = (p < largura ? 1.0f : -1.0f) + blep (p, dt) - blep (meiaVolta (p, 1.0f - largura), dt);
    avancar (fase, dt);
    return y;
}

inline float pulso (float& fase, float frequencia, float sampleRate, float largura)
{
    return pulsoPasso (fase, passoFase (frequencia, sampleRate), largura);
}

// Voice filter cut-offs stay between 16 Hz and 0.45 of the sample rate.
inline float limitarCorte (float f, float sampleRate) { return std::min (std::max (f, 16.0f), 0.45f * sampleRate); }

// Ring buffer read at a fractional delay behind the write position (which is below the length).
// The same indices as (escrita + n - i mod n) mod n and the one before it, without dividing.
inline float lerAtraso (const std::vector<float>& b, uint64_t escrita, float atraso)
{
    const uint64_t n = b.size();
    // Delays are below 2^31 samples: the signed conversion is the cheap one.
    const int32_t inteiro = int32_t (atraso);
    const float frac = atraso - float (inteiro);
    uint64_t i = uint64_t (inteiro);
    if (i >= n)
        i %= n;
    const uint64_t p0 = escrita >= i ? escrita - i : escrita + n - i;
    const uint64_t p1 = p0 == 0 ? n - 1 : p0 - 1;
    return b[p0] * (1.0f - frac) + b[p1] * frac;
}

inline void avancarAnel (uint64_t& pos, size_t n)
{
    if (++pos >= n)
        pos = 0;
}

// Below this amplitude envelope a voice is silent: nothing of it is computed.
constexpr float SILENCIO = 0.0001f;

// One-pole amplitude envelope towards the gate.
inline void seguir (float& env, bool gate, float ataque, float soltura)
{
    env += ((gate ? 1.0f : 0.0f) - env) * (gate ? ataque : soltura);
}

// Pitch to frequency, with the standard exp2 in both builds: an oscillator's phase adds its frequency up
// sample after sample, so the least difference here would drift the fast build's waveforms away from
// the exact ones. It is computed only when a pitch moves.
inline float frequencia (float nota) { return 440.0f * std::exp2 ((nota - 69.0f) / 12.0f); }

// sin (2π · phase) of the two phases of each of n samples, two samples per vector (each lane the same
// arithmetic as alone, so the same bits however a run is cut).
inline void senosDosPares (const float (*fases)[2], float (*senos)[2], int n)
{
    for (int i = 0; i < n; i += 2)
    {
        const int j = i + 1 < n ? i + 1 : i;
        const mat::Quatro q = mat::sin (mat::Quatro { DOIS_PI * fases[i][0], DOIS_PI * fases[i][1],
                                                      DOIS_PI * fases[j][0], DOIS_PI * fases[j][1] });
        senos[i][0] = q[0];
        senos[i][1] = q[1];
        senos[j][0] = q[2];
        senos[j][1] = q[3];
    }
}
} // namespace dsp
} // namespace QUIBADOR_MOTOR
} // namespace quibador
