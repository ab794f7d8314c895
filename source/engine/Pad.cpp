// The pad: four voices of three saws under one slowly sweeping filter.

#include "Dsp.h"
#include "LarguraVetorial.h"
#include "Quibador.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
using namespace dsp;

namespace
{
inline mat::Quatro todos4 (float x) { return mat::Quatro { x, x, x, x }; }

// Four band-limited saws at once (the same arithmetic as serra, lane by lane); the phases advance. The
// step dt is given (it changes only with the frequency), and the correction's divisions are done only
// when a lane is within a step of the wrap.
__attribute__ ((always_inline)) inline mat::Quatro serras (mat::Quatro& fase, mat::Quatro dt)
{
    typedef int32_t I4 __attribute__ ((vector_size (16)));
    const mat::Quatro p = fase;
    const I4 antes = p < dt;
    const I4 depois = p > 1.0f - dt;
    mat::Quatro blep = todos4 (0.0f);
    I4 alguma = antes | depois;
    if ((alguma[0] | alguma[1] | alguma[2] | alguma[3]) != 0)
    {
        const mat::Quatro t1 = p / dt;
        const mat::Quatro t2 = (p - 1.0f) / dt;
        const mat::Quatro a = 2.0f * t1 - t1 * t1 - 1.0f;
        const mat::Quatro d = t2 * t2 + 2.0f * t2 + 1.0f;
        blep = antes ? a : (depois ? d : todos4 (0.0f));
    }
    const mat::Quatro y = 2.0f * p - 1.0f - blep;
    const mat::Quatro adiante = p + dt;
    fase = adiante >= 1.0f ? adiante - 1.0f : adiante;
    return y;
}

// The phase step of four saws: their frequency over the rate, at most 0.45.
__attribute__ ((always_inline)) inline mat::Quatro passos (mat::Quatro frequencia, float sampleRate)
{
    const mat::Quatro bruto = frequencia / sampleRate;
    return todos4 (0.45f) < bruto ? todos4 (0.45f) : bruto;
}

// The pad's twelve saws (three per voice, the voices side by side in four lanes) and its eight filter
// ticks (left and right of each voice in eight lanes) over n samples, with the same arithmetic as the
// scalar helpers; the state stays in registers from the first sample to the last.
struct EntradaPad
{
    float frequencia[4]; // of the four voices
    CoefSvf filtro;
    float nivel;
};

__attribute__ ((always_inline)) inline void padVetorial (VozPad (&vozes)[4], const EntradaPad* entrada, int n, float razao,
                                                         float w, float sampleRate, float* padE, float* padD)
{
    mat::Quatro fases[3];
    for (int o = 0; o < 3; ++o)
        fases[o] = mat::Quatro { vozes[0].fase[o], vozes[1].fase[o], vozes[2].fase[o], vozes[3].fase[o] };
    mat::Oito ic1 {}, ic2 {}, banda {}, agudo {};
    for (int i = 0; i < 4; ++i)
    {
        ic1[i] = vozes[i].filtroE.ic1;
        ic2[i] = vozes[i].filtroE.ic2;
        ic1[i + 4] = vozes[i].filtroD.ic1;
        ic2[i + 4] = vozes[i].filtroD.ic2;
    }
    // The steps are computed again only when the frequencies move (chord glides).
    mat::Quatro f = todos4 (-1.0f), dt1 {}, dt2 {}, dt3 {};
    for (int j = 0; j < n; ++j)
    {
        const EntradaPad& e = entrada[j];
        const CoefSvf& c = e.filtro;
        mat::Quatro nova;
        std::memcpy (&nova, e.frequencia, sizeof nova);
        const auto mudou = nova != f;
        if ((mudou[0] | mudou[1] | mudou[2] | mudou[3]) != 0)
        {
            f = nova;
            dt1 = passos (f / razao, sampleRate);
            dt2 = passos (f, sampleRate);
            dt3 = passos (f * razao, sampleRate);
        }
        const mat::Quatro s1 = serras (fases[0], dt1);
        const mat::Quatro s2 = serras (fases[1], dt2);
        const mat::Quatro s3 = serras (fases[2], dt3);
        const mat::Quatro entradaE = s1 * (1.0f + w) + s2 + s3 * (1.0f - w);
        const mat::Quatro entradaD = s1 * (1.0f - w) + s2 + s3 * (1.0f + w);

        const mat::Oito x { entradaE[0], entradaE[1], entradaE[2], entradaE[3], entradaD[0], entradaD[1], entradaD[2], entradaD[3] };
        const mat::Oito d = x - ic2;
        banda = c.a1 * ic1 + c.a2 * d;
        const mat::Oito grave = ic2 + c.a2 * ic1 + c.a3 * d;
        ic1 = 2.0f * banda - ic1;
        ic2 = 2.0f * grave - ic2;
        agudo = x - c.k * banda - grave;
        padE[j] = (((grave[0] + grave[1]) + grave[2]) + grave[3]) * e.nivel;
        padD[j] = (((grave[4] + grave[5]) + grave[6]) + grave[7]) * e.nivel;
    }
    for (int i = 0; i < 4; ++i)
    {
        auto& v = vozes[i];
        for (int o = 0; o < 3; ++o)
            v.fase[o] = fases[o][i];
        v.filtroE = { ic1[i], ic2[i], banda[i], agudo[i] };
        v.filtroD = { ic1[i + 4], ic2[i + 4], banda[i + 4], agudo[i + 4] };
    }
}

// The SSE2 and AVX2 copies (LarguraVetorial.h).
typedef void (*FuncaoPad) (VozPad (&)[4], const EntradaPad*, int, float, float, float, float*, float*);

void padSse2 (VozPad (&vozes)[4], const EntradaPad* entrada, int n, float razao, float w, float sampleRate, float* padE, float* padD)
{
    padVetorial (vozes, entrada, n, razao, w, sampleRate, padE, padD);
}

#if QUIBADOR_COM_AVX2
QUIBADOR_AVX2 void padAvx2 (VozPad (&vozes)[4], const EntradaPad* entrada, int n, float razao, float w, float sampleRate,
                            float* padE, float* padD)
{
    padVetorial (vozes, entrada, n, razao, w, sampleRate, padE, padD);
}

const FuncaoPad pad4x3 = escolherLargura<FuncaoPad> (padSse2, padAvx2);
#else
const FuncaoPad pad4x3 = padSse2;
#endif
} // namespace

// Pad: four voices of three saws, spread in stereo, under one slowly sweeping filter.
void Quibador::tocarPad (int n)
{
    // The samples the pad sounds in, with their pitches (chord glides: the frequencies are recomputed
    // only while a pitch moves), filter and level.
    EntradaPad entrada[CORRIDA];
    int indices[CORRIDA];
    int m = 0;
    // A glide ends where its next step no longer changes the pitch: while all four have ended (and their
    // frequencies are those of their pitches), nothing moves for the whole run.
    bool parados = true;
    for (int k = 0; k < 4; ++k)
    {
        const auto& v = vozesPad[k];
        parados = parados && v.nota + (v.alvo - v.nota) * cGlidePad == v.nota && v.nota == notaCalculadaPad[k];
    }
    for (int i = 0; i < n; ++i)
    {
        const Controles& c = corrida.controles[i];
        corrida.padE[i] = 0.0f;
        corrida.padD[i] = 0.0f;
        if (! c.soa[3])
            continue;
        EntradaPad& e = entrada[m];
        if (parados)
            std::memcpy (e.frequencia, frequenciaPad, sizeof e.frequencia);
        else
            for (int k = 0; k < 4; ++k)
            {
                auto& v = vozesPad[k];
                v.nota += (v.alvo - v.nota) * cGlidePad;
                if (v.nota != notaCalculadaPad[k])
                {
                    notaCalculadaPad[k] = v.nota;
                    frequenciaPad[k] = frequencia (v.nota);
                }
                e.frequencia[k] = frequenciaPad[k];
            }
        e.filtro = c.filtro[3];
        e.nivel = c.nivelPad;
        indices[m++] = i;
    }
    if (m == 0)
        return;
    float padE[CORRIDA], padD[CORRIDA];
    pad4x3 (vozesPad, entrada, m, razaoDetune60, espalhamento, sampleRate, padE, padD);
    for (int j = 0; j < m; ++j)
    {
        corrida.padE[indices[j]] = padE[j];
        corrida.padD[indices[j]] = padD[j];
    }
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
