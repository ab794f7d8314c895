// The tonal voices: bass, arpeggio and melody.

#include "Dsp.h"
#include "Quibador.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
using namespace dsp;

// The three tonal voices in one loop, sample after sample: each voice's filter is a recursion of its
// own, and side by side the three overlap in the processor. Each voice's state is kept in locals over
// the run (the stores of the output would otherwise send it through memory every sample), and its
// oscillators' steps are computed again only when its frequency moves.
//  - bass: saw plus a square an octave below; each note starts accented;
//  - arpeggio: a 35 % pulse and a saw, detuned apart;
//  - melody: two detuned saws and a sub square, with delayed vibrato and legato glides.
void Quibador::tocarTonais (int n)
{
    auto& vb = vozBaixo;
    auto& va = vozArpejo;
    auto& vm = vozMelodia;
    float fb0 = vb.fase[0], fb1 = vb.fase[1];
    float fa0 = va.fase[0], fa1 = va.fase[1];
    float fm0 = vm.fase[0], fm1 = vm.fase[1], fm2 = vm.fase[2];
    Svf filtroB = vb.filtro, filtroA = va.filtro, filtroM = vm.filtro;
    const float razaoA = razaoDetune15, razaoM = razaoDetune26;
    float fB = -1.0f, dtb0 = 0.0f, dtb1 = 0.0f;
    float fA = -1.0f, dta0 = 0.0f, dta1 = 0.0f;
    float fM = -1.0f, dtm0 = 0.0f, dtm1 = 0.0f, dtm2 = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const Controles& c = corrida.controles[i];
        float yb = 0.0f, ya = 0.0f, ym = 0.0f;
        if (c.soa[0])
        {
            if (c.frequencia[0] != fB)
            {
                fB = c.frequencia[0];
                dtb0 = passoFase (fB, sampleRate);
                dtb1 = passoFase (0.5f * fB, sampleRate);
            }
            const float x = 0.7f * serraPasso (fb0, dtb0) + 0.45f * pulsoPasso (fb1, dtb1, 0.5f);
            yb = tick (filtroB, c.filtro[0], x) * c.env[0] * (0.25f + 0.75f * c.acento);
        }
        if (c.soa[1])
        {
            if (c.frequencia[1] != fA)
            {
                fA = c.frequencia[1];
                dta0 = passoFase (fA / razaoA, sampleRate);
                dta1 = passoFase (fA * razaoA, sampleRate);
            }
            const float x = 0.6f * pulsoPasso (fa0, dta0, 0.35f) + 0.5f * serraPasso (fa1, dta1);
            ya = tick (filtroA, c.filtro[1], x) * c.env[1] * (0.2f + 0.8f * c.envFiltro[1]);
        }
        if (c.soa[2])
        {
            if (c.frequencia[2] != fM)
            {
                fM = c.frequencia[2];
                dtm0 = passoFase (fM / razaoM, sampleRate);
                dtm1 = passoFase (fM * razaoM, sampleRate);
                dtm2 = passoFase (0.5f * fM, sampleRate);
            }
            const float x = 0.5f * serraPasso (fm0, dtm0) + 0.5f * serraPasso (fm1, dtm1) + 0.3f * pulsoPasso (fm2, dtm2, 0.5f);
            ym = tick (filtroM, c.filtro[2], x) * c.env[2] * (0.6f + 0.4f * c.envFiltro[2]);
        }
        corrida.baixo[i] = yb;
        corrida.arpejo[i] = ya;
        corrida.melodia[i] = ym;
    }
    vb.fase[0] = fb0;
    vb.fase[1] = fb1;
    vb.filtro = filtroB;
    va.fase[0] = fa0;
    va.fase[1] = fa1;
    va.filtro = filtroA;
    vm.fase[0] = fm0;
    vm.fase[1] = fm1;
    vm.fase[2] = fm2;
    vm.filtro = filtroM;
}

void Quibador::tocarVozes (float& somBaixo, float& somArpejo, float& somMelodia, float& padE, float& padD)
{
    tocarVozes (1, [] (Etapa) {});
    somBaixo = corrida.baixo[0];
    somArpejo = corrida.arpejo[0];
    somMelodia = corrida.melodia[0];
    padE = corrida.padE[0];
    padD = corrida.padD[0];
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
