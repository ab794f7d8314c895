// The voices' controls: envelopes, glides, vibrato and the pad's sweep, the pitches, and the four voice
// filters' coefficients from their cut-offs.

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

namespace
{
// The voice filters' cut-offs are Quibador::BASES_CORTE times 2 to these exponents (bass, arpeggio, melody,
// pad): the brightness sets them, the resonance deepens the filter envelopes' sweeps, and the pad's follows
// its slow sweep and its chord envelope (less of it with more `pegada`). Both math builds use this law.
inline mat::Quatro expoentesDeCorte (const Quibador& q, float envFiltroBaixo, float envFiltroArpejo, float envFiltroMelodia,
                                     float senoPad, float acorde)
{
    return mat::Quatro { 7.5f * q.brilho + 2.5f * (1.0f + q.resso) * envFiltroBaixo,
                         7.0f * q.brilho + (2.5f + 3.5f * q.resso) * envFiltroArpejo,
                         6.8f * q.brilho + (1.5f + 3.0f * q.resso) * envFiltroMelodia,
                         0.7f * senoPad + 7.5f * q.brilho + 1.5f * acorde * (1.0f - q.pegada) };
}
} // namespace

void Quibador::controlarVozes (int n)
{
    // What the pitches and the cut-offs need of each sample.
    float fases[CORRIDA][2]; // melody vibrato, pad sweep
    float notaMelodia[CORRIDA], tempoMelodia[CORRIDA], envFiltroBaixo[CORRIDA], envAcordes[CORRIDA];
    envelopes (n, fases, notaMelodia, tempoMelodia, envFiltroBaixo, envAcordes);

    // The two sines of two samples at once.
    float senos[CORRIDA][2];
    senosDosPares (fases, senos, n);
    alturas (n, notaMelodia, tempoMelodia, senos);
    if constexpr (mat::EXATA)
        coeficientesExatos (n, envFiltroBaixo, senos, envAcordes);
    else
        coeficientesLentos (n, envFiltroBaixo, senos, envAcordes);
}

// The envelopes, the melody's glide and the slow phases of all four voices in one loop, sample after
// sample (side by side, the recursions overlap in the processor), in locals over the run (the stores of
// the controls would otherwise send every envelope through memory every sample). What the pitches and
// the cut-offs need of each sample is kept.
void Quibador::envelopes (int n, float (*fases)[2], float* notaMelodia, float* tempoMelodia, float* envFiltroBaixo, float* envAcordes)
{
    const float dt = 1.0f / sampleRate;
    auto& b = vozBaixo;
    auto& a = vozArpejo;
    auto& m = vozMelodia;

    float envB = b.env, envFB = b.envFiltro, acento = acentoBaixo;
    float envA = a.env, envFA = a.envFiltro;
    float notaM = m.nota, envM = m.env, envFM = m.envFiltro, tempoM = m.tempo;
    float envP = envPad, acordeP = envAcorde, vibrato = faseVibrato, lfo = faseLfoPad;
    const bool gateB = b.gate, gateA = a.gate, gateM = m.gate, gateP = tocaPad && rodando;
    const float glide = m.ligada ? cGlideMelodia : 1.0f;
    for (int i = 0; i < n; ++i)
    {
        Controles& c = corrida.controles[i];
        seguir (envB, gateB, cAtaqueBaixo, cSolturaBaixo);
        envFB *= 1.0f - cEnvFiltroBaixo;
        acento *= 1.0f - cAcentoBaixo;

        seguir (envA, gateA, cAtaqueArpejo, cSuave);
        envFA *= 1.0f - cEnvFiltroArpejo;

        notaM += (m.alvo - notaM) * glide;
        seguir (envM, gateM, cAtaqueMelodia, cSolturaMelodia);
        envFM *= 1.0f - cEnvFiltroMelodia;
        tempoM += dt;

        // The pad sounds only while the host plays and the section lets it.
        seguir (envP, gateP, cAtaquePad, cSolturaPad);

        const bool soaB = envB > SILENCIO, soaA = envA > SILENCIO, soaM = envM > SILENCIO, soaP = envP > SILENCIO;
        c.soa[0] = soaB;
        c.soa[1] = soaA;
        c.soa[2] = soaM;
        c.soa[3] = soaP;
        c.env[0] = envB;
        c.env[1] = envA;
        c.env[2] = envM;
        c.envFiltro[1] = envFA;
        c.envFiltro[2] = envFM;
        c.acento = acento;

        // Melody vibrato and the pad's slow sweep
        if (soaM)
        {
            vibrato += 5.3f * dt;
            if (vibrato >= 1.0f)
                vibrato -= 1.0f;
        }
        if (soaP)
        {
            lfo += 0.08f * dt;
            if (lfo >= 1.0f)
                lfo -= 1.0f;
        }
        fases[i][0] = vibrato;
        fases[i][1] = lfo;
        notaMelodia[i] = notaM;
        tempoMelodia[i] = tempoM;
        envFiltroBaixo[i] = envFB;
        envAcordes[i] = acordeP;

        // The pad's chord envelope moves on; its cut-off (above) took the value before, its level takes the new one.
        if (soaP)
        {
            acordeP += (sustentoPad - acordeP) * cAcorde;
            c.nivelPad = envP * acordeP;
        }
    }
    b.env = envB;
    b.envFiltro = envFB;
    acentoBaixo = acento;
    a.env = envA;
    a.envFiltro = envFA;
    m.nota = notaM;
    m.env = envM;
    m.envFiltro = envFM;
    m.tempo = tempoM;
    envPad = envP;
    envAcorde = acordeP;
    faseVibrato = vibrato;
    faseLfoPad = lfo;
}

// The pitches of the voices that sound (the melody's with its vibrato, which comes in 0.3 s to 0.8 s into
// a note); a frequency is recomputed only when its pitch moved.
void Quibador::alturas (int n, const float* notaMelodia, const float* tempoMelodia, const float (*senos)[2])
{
    for (int i = 0; i < n; ++i)
    {
        Controles& c = corrida.controles[i];
        if (! (c.soa[0] || c.soa[1] || c.soa[2] || c.soa[3]))
            continue;
        const float profundidade = 0.22f * std::min (1.0f, std::max (0.0f, 2.0f * (tempoMelodia[i] - 0.3f)));
        const float altura[3] = { vozBaixo.nota, vozArpejo.nota, notaMelodia[i] + profundidade * senos[i][0] };
        for (int k = 0; k < 3; ++k)
            if (c.soa[k] && altura[k] != notaCalculada[k])
            {
                notaCalculada[k] = altura[k];
                frequenciaVoz[k] = frequencia (altura[k]);
            }
        for (int k = 0; k < 3; ++k)
            c.frequencia[k] = frequenciaVoz[k];
    }
}

// Exact build: the cut-offs and the filter coefficients in full every sample, two samples' four at once.
void Quibador::coeficientesExatos (int n, const float* envFiltroBaixo, const float (*senos)[2], const float* envAcordes)
{
    const float teto = 0.45f * sampleRate;
    const mat::Oito k { kVoz, kVoz, kVoz, kPad, kVoz, kVoz, kVoz, kPad };
    for (int i = 0; i < n; i += 2)
    {
        const int j = i + 1 < n ? i + 1 : i;
        const Controles& c = corrida.controles[i];
        const Controles& d = corrida.controles[j];
        // Cut-offs, as powers of two
        const mat::Quatro ei = expoentesDeCorte (*this, envFiltroBaixo[i], c.envFiltro[1], c.envFiltro[2], senos[i][1], envAcordes[i]);
        const mat::Quatro ej = expoentesDeCorte (*this, envFiltroBaixo[j], d.envFiltro[1], d.envFiltro[2], senos[j][1], envAcordes[j]);
        const mat::Oito q = mat::exp2 (mat::Oito { ei[0], ei[1], ei[2], ei[3], ej[0], ej[1], ej[2], ej[3] });

        // Filter coefficients: g = tan(pi * F / rate) of the cut-offs
        const mat::Oito cortes = q * mat::Oito { BASES_CORTE[0], BASES_CORTE[1], BASES_CORTE[2], BASES_CORTE[3], BASES_CORTE[0], BASES_CORTE[1], BASES_CORTE[2], BASES_CORTE[3] };
        // limitarCorte and pi F / rate, lane by lane
        const mat::Oito acima = cortes < 16.0f ? mat::Oito {} + 16.0f : cortes;
        const mat::Oito limitado = teto < acima ? mat::Oito {} + teto : acima;
        const mat::Oito g = mat::tan (PI * limitado / sampleRate);
        const mat::Oito a1 = 1.0f / (1.0f + g * (g + k));
        const mat::Oito a2 = g * a1;
        const mat::Oito a3 = g * a2;
        for (int v = 0; v < 4; ++v)
        {
            corrida.controles[i].filtro[v] = { a1[v], a2[v], a3[v], k[v] };
            corrida.controles[j].filtro[v] = { a1[v + 4], a2[v + 4], a3[v + 4], k[v + 4] };
        }
    }
}

// Fast build: the four cut-offs' exponents of each sample, and from them the filter coefficients by the
// expansion kept in cortesLentos (see Quibador.h), computed in full again only where it would drift.
void Quibador::coeficientesLentos (int n, const float* envFiltroBaixo, const float (*senos)[2], const float* acordes)
{
    typedef mat::Quatro Q;
    const auto carregar = [] (const float (&x)[4]) { return Q { x[0], x[1], x[2], x[3] }; };
    const auto guardar = [] (Q q, float (&x)[4]) {
        for (int v = 0; v < 4; ++v)
            x[v] = q[v];
    };
    auto& cl = cortesLentos;
    const Q minimo = carregar (cl.minimo), maximo = carregar (cl.maximo);
    const Q base = carregar (BASES_CORTE);
    const Q amortece { kVoz, kVoz, kVoz, kPad };
    Q ponto = carregar (cl.expoente), limite = carregar (cl.limite), kPonto = carregar (cl.k);
    Q g0 = carregar (cl.g[0]), g1 = carregar (cl.g[1]), g2 = carregar (cl.g[2]);
    Q b0 = carregar (cl.a1[0]), b1 = carregar (cl.a1[1]), b2 = carregar (cl.a1[2]);
    constexpr float LN2 = 0.693147180559945f;
    for (int i = 0; i < n; ++i)
    {
        Controles& c = corrida.controles[i];
        Q e = expoentesDeCorte (*this, envFiltroBaixo[i], c.envFiltro[1], c.envFiltro[2], senos[i][1], acordes[i]);
        e = e < minimo ? minimo : e;
        e = e > maximo ? maximo : e;
        Q d = e - ponto;
        const auto longe = (d > limite) | (-d > limite) | (amortece != kPonto);
        if ((longe[0] | longe[1] | longe[2] | longe[3]) != 0)
        {
            // In full at this exponent: g = tan (theta), theta = pi F / rate, F = base 2^e; the
            // derivatives in e follow from dtheta/de = theta ln 2 and dg/dtheta = 1 + g^2.
            ponto = e;
            kPonto = amortece;
            d = Q {};
            const Q teta = PI * (base * mat::exp2 (e)) / sampleRate;
            const Q g = mat::tan (teta);
            const Q tl = teta * LN2;
            const Q dg = (1.0f + g * g) * tl;
            const Q ddg = 2.0f * g * dg * tl + (1.0f + g * g) * tl * LN2;
            const Q h = 1.0f + g * (g + amortece);
            const Q dh = (2.0f * g + amortece) * dg;
            const Q ddh = 2.0f * dg * dg + (2.0f * g + amortece) * ddg;
            const Q a = 1.0f / h;
            g0 = g;
            g1 = dg;
            g2 = 0.5f * ddg;
            b0 = a;
            b1 = -dh * a * a;
            b2 = 0.5f * (2.0f * dh * dh - h * ddh) * a * a * a;
            limite = (1.0f / 64.0f) * g / dg;
        }
        const Q g = g0 + d * (g1 + d * g2);
        const Q a1 = b0 + d * (b1 + d * b2);
        const Q a2 = g * a1;
        const Q a3 = g * a2;
        // Four lanes of four values to the four filters' records: a transposition.
        const Q t0 = __builtin_shufflevector (a1, a2, 0, 4, 1, 5), t1 = __builtin_shufflevector (a3, amortece, 0, 4, 1, 5);
        const Q t2 = __builtin_shufflevector (a1, a2, 2, 6, 3, 7), t3 = __builtin_shufflevector (a3, amortece, 2, 6, 3, 7);
        const Q filtros[4] = { __builtin_shufflevector (t0, t1, 0, 1, 4, 5), __builtin_shufflevector (t0, t1, 2, 3, 6, 7),
                               __builtin_shufflevector (t2, t3, 0, 1, 4, 5), __builtin_shufflevector (t2, t3, 2, 3, 6, 7) };
        static_assert (sizeof filtros == sizeof c.filtro);
        std::memcpy (c.filtro, filtros, sizeof filtros);
    }
    guardar (ponto, cl.expoente);
    guardar (limite, cl.limite);
    guardar (kPonto, cl.k);
    guardar (g0, cl.g[0]);
    guardar (g1, cl.g[1]);
    guardar (g2, cl.g[2]);
    guardar (b0, cl.a1[0]);
    guardar (b1, cl.a1[1]);
    guardar (b2, cl.a1[2]);
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
