// The drums: kick, snare and hi-hat, synthesized from their times since their last hits.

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
// Fast build: the decays by their ratios per sample (see DecaimentosBateria). A drum that is silent is
// not looked at: its decays are not used.
void decair (Quibador::DecaimentosBateria& d, int n, const float (*tempos)[3], const bool (*soa)[3], float sampleRate,
             float portaCaixa, float decaiBumbo, float chimbalDecai, mat::Quatro* e1, mat::Quatro* e2)
{
    typedef mat::Oito O;
    O valor, razao;
    std::memcpy (&valor, d.valor, sizeof valor);
    std::memcpy (&razao, d.razao, sizeof razao);
    float b0 = d.tempo[0], c0 = d.tempo[1], h0 = d.tempo[2];
    uint64_t amostra = d.amostra;
    const float dt = 1.0f / sampleRate;
    const O desvio { 0.0f, 0.0f, 0.0f, 0.0f, portaCaixa, 0.0f, 0.0f, 0.0f };
    const O tau { 0.028f, decaiBumbo, 0.0015f, chimbalDecai, 0.012f, 0.05f, 0.04f, 1.0f };
    // A time constant that moved (between blocks, or at a hi-hat) starts the decays again in full; the
    // ratios follow the two that move (the kick's body, the hi-hat's decay).
    bool mudou = portaCaixa != d.porta;
    d.porta = portaCaixa;
    if (! (decaiBumbo == d.tau[0] && chimbalDecai == d.tau[1]))
    {
        mudou = true;
        razao = mat::exp (-(O {} + dt) / tau);
        d.tau[0] = decaiBumbo;
        d.tau[1] = chimbalDecai;
    }
    for (int i = 0; i < n; ++i, ++amostra)
    {
        const float b = tempos[i][0], c = tempos[i][1], h = tempos[i][2];
        // In full every eighth sample, and where a sounding drum did not just move on by one sample.
        const bool saltou = (soa[i][0] && b != b0 + dt) || (soa[i][1] && c != c0 + dt) || (soa[i][2] && h != h0 + dt);
        if (saltou || mudou || amostra % 8 == 0)
            valor = mat::exp (-(O { b, b, b, h, c, c, c, 0.0f } - desvio) / tau);
        else
            valor *= razao;
        mudou = false;
        b0 = b;
        c0 = c;
        h0 = h;
        e1[i] = mat::Quatro { valor[0], valor[1], valor[2], valor[3] };
        e2[i] = mat::Quatro { valor[4], valor[5], valor[6], valor[7] };
    }
    std::memcpy (d.valor, &valor, sizeof d.valor);
    std::memcpy (d.razao, &razao, sizeof d.razao);
    d.tempo[0] = b0;
    d.tempo[1] = c0;
    d.tempo[2] = h0;
    d.amostra = amostra;
}
} // namespace

// The drums' values of one run, handed from step to step.
struct Quibador::CorridaBateria
{
    bool soa[CORRIDA][3];     // kick, snare, hi-hat sound this sample
    float tempos[CORRIDA][3]; // their times since their hits
    // The decays of all three drums, four at a time: kick pitch, body and click, hi-hat; snare gate,
    // body and noise (a decay is used only while its drum sounds).
    mat::Quatro e1[CORRIDA], e2[CORRIDA];
    float fases[CORRIDA][2]; // the kick's and the snare's bodies
    float cliques[CORRIDA];  // the kick's click
    float chiados[CORRIDA];  // the snare's filtered noise
};

void Quibador::tocarBateria (int n, bool sortearFita)
{
    CorridaBateria b;
    if (! temposDaBateria (n, b))
    {
        calarBateria (n, sortearFita);
        return;
    }
    decaimentosDaBateria (n, b);
    fasesERuidosDaBateria (n, b, sortearFita);
    corposDaBateria (n, b);
}

// Which drums sound in each sample, and their times; false when none does in the whole run.
bool Quibador::temposDaBateria (int n, CorridaBateria& b)
{
    const float dt = 1.0f / sampleRate;
    bool alguma = false;
    // (locals: the flags' stores would otherwise send the times through memory every sample)
    float tb = bumboT, tc = caixaT, th = chimbalT;
    for (int i = 0; i < n; ++i)
    {
        const bool bumbo = tb < 0.7f, caixa = tc < 0.6f, chimbal = th < 1.0f;
        b.soa[i][0] = bumbo;
        b.soa[i][1] = caixa;
        b.soa[i][2] = chimbal;
        b.tempos[i][0] = tb;
        b.tempos[i][1] = tc;
        b.tempos[i][2] = th;
        tb = bumbo ? tb + dt : tb;
        tc = caixa ? tc + dt : tc;
        th = chimbal ? th + dt : th;
        alguma = alguma || bumbo || caixa || chimbal;
    }
    bumboT = tb;
    caixaT = tc;
    chimbalT = th;
    return alguma;
}

// A run where no drum sounds: silence, and the tape's draws from the noise generator.
void Quibador::calarBateria (int n, bool sortearFita)
{
    auto& r = corrida;
    decaimentos.amostra += uint64_t (n);
    for (int i = 0; i < n; ++i)
    {
        r.bumbo[i] = r.caixa[i] = r.chimbal[i] = 0.0f;
        // The tape's hiss draws from the same generator right after the drums of each sample.
        if (sortearFita)
        {
            r.ruidoFita[0][i] = sortearRuido (ruido);
            r.ruidoFita[1][i] = sortearRuido (ruido);
        }
    }
}

void Quibador::decaimentosDaBateria (int n, CorridaBateria& b)
{
    if constexpr (mat::EXATA)
        for (int i = 0; i < n; ++i)
        {
            const float bumbo = b.tempos[i][0], caixa = b.tempos[i][1], chimbal = b.tempos[i][2];
            b.e1[i] = mat::exp (-mat::Quatro { bumbo, bumbo, bumbo, chimbal } / mat::Quatro { 0.028f, decaiBumbo, 0.0015f, chimbalDecai });
            b.e2[i] = mat::exp (-mat::Quatro { caixa - portaCaixa, caixa, caixa, 0.0f } / mat::Quatro { 0.012f, 0.05f, 0.04f, 1.0f });
        }
    else
        decair (decaimentos, n, b.tempos, b.soa, sampleRate, portaCaixa, decaiBumbo, chimbalDecai, b.e1, b.e2);
}

// Phases and noise, in the order kick, snare, hi-hat (the noise draws follow that order); the hi-hat is
// made here whole.
void Quibador::fasesERuidosDaBateria (int n, CorridaBateria& b, bool sortearFita)
{
    const float dt = 1.0f / sampleRate;
    auto& r = corrida;
    float faseBumbo = bumboFase, faseCaixa = caixaFase;
    uint32_t semente = ruido;
    Svf filtroCaixa = caixaFiltro, filtroChimbal = chimbalFiltro;
    for (int i = 0; i < n; ++i)
    {
        b.cliques[i] = 0.0f;
        b.chiados[i] = 0.0f;
        r.chimbal[i] = 0.0f;
        if (b.soa[i][0])
        {
            faseBumbo += (44.0f + 120.0f * b.e1[i][0]) * dt;
            if (faseBumbo >= 1.0f)
                faseBumbo -= 1.0f;
            b.cliques[i] = 0.3f * sortearRuido (semente) * b.e1[i][2];
        }
        if (b.soa[i][1])
        {
            faseCaixa += 190.0f * dt;
            if (faseCaixa >= 1.0f)
                faseCaixa -= 1.0f;
            tick (filtroCaixa, coefCaixa, sortearRuido (semente));
            b.chiados[i] = 0.7f * filtroCaixa.banda + 0.5f * filtroCaixa.agudo;
        }
        if (b.soa[i][2])
        {
            tick (filtroChimbal, coefChimbal, sortearRuido (semente));
            r.chimbal[i] = filtroChimbal.agudo * chimbalVel * b.e1[i][3];
        }
        b.fases[i][0] = faseBumbo;
        b.fases[i][1] = faseCaixa;
        // The tape's hiss draws from the same generator right after the drums of each sample.
        if (sortearFita)
        {
            r.ruidoFita[0][i] = sortearRuido (semente);
            r.ruidoFita[1][i] = sortearRuido (semente);
        }
    }
    bumboFase = faseBumbo;
    caixaFase = faseCaixa;
    ruido = semente;
    caixaFiltro = filtroCaixa;
    chimbalFiltro = filtroChimbal;
}

// The kick's and the snare's bodies, two samples at a time; the kick through its saturation.
void Quibador::corposDaBateria (int n, CorridaBateria& b)
{
    auto& r = corrida;
    float corpos[CORRIDA][2];
    senosDosPares (b.fases, corpos, n);
    for (int i = 0; i < n; ++i)
    {
        r.bumbo[i] = 1.6f * bumboVel * (b.cliques[i] + b.e1[i][1] * corpos[i][0]);
        r.caixa[i] = 0.0f;
        if (b.soa[i][1])
        {
            const float porta = b.tempos[i][1] < portaCaixa ? 1.0f : b.e2[i][0];
            const float corpo = 0.6f * corpos[i][1] * b.e2[i][1];
            const float chiado = b.chiados[i] * (0.22f + 0.78f * b.e2[i][2]) * porta;
            r.caixa[i] = caixaVel * (corpo + chiado);
        }
    }
    for (int i = 0; i < n; i += 4)
    {
        mat::Quatro q {};
        for (int k = 0; k < 4; ++k)
            q[k] = r.bumbo[std::min (i + k, n - 1)];
        q = mat::tanh (q);
        for (int k = 0; k < 4 && i + k < n; ++k)
            r.bumbo[i + k] = b.soa[i + k][0] ? q[k] : 0.0f;
    }
}

void Quibador::tocarBateria (float& bumbo, float& caixa, float& chimbal)
{
    tocarBateria (1, false);
    bumbo = corrida.bumbo[0];
    caixa = corrida.caixa[0];
    chimbal = corrida.chimbal[0];
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
