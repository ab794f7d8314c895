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

const char* const Quibador::NOMES_ETAPAS[NUM_ETAPAS] = {
    "group gains",
    "drums",
    "voice controls",
    "bass, arpeggio, melody",
    "pad",
    "mix and sends",
    "room",
    "echo",
    "shelf",
    "drive",
    "glitch repeat",
    "crush",
    "tape",
    "DC blocker, clip",
    "sequencer clock",
};

namespace
{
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

typedef float V4 __attribute__ ((vector_size (16)));
typedef float V8 __attribute__ ((vector_size (32)));

inline V4 todos4 (float x) { return V4 { x, x, x, x }; }

// Four band-limited saws at once (the same arithmetic as serra, lane by lane); the phases advance. The
// step dt is given (it changes only with the frequency), and the correction's divisions are done only
// when a lane is within a step of the wrap.
__attribute__ ((always_inline)) inline V4 serras (V4& fase, V4 dt)
{
    typedef int32_t I4 __attribute__ ((vector_size (16)));
    const V4 p = fase;
    const I4 antes = p < dt;
    const I4 depois = p > 1.0f - dt;
    V4 blep = todos4 (0.0f);
    I4 alguma = antes | depois;
    if ((alguma[0] | alguma[1] | alguma[2] | alguma[3]) != 0)
    {
        const V4 t1 = p / dt;
        const V4 t2 = (p - 1.0f) / dt;
        const V4 a = 2.0f * t1 - t1 * t1 - 1.0f;
        const V4 d = t2 * t2 + 2.0f * t2 + 1.0f;
        blep = antes ? a : (depois ? d : todos4 (0.0f));
    }
    const V4 y = 2.0f * p - 1.0f - blep;
    const V4 adiante = p + dt;
    fase = adiante >= 1.0f ? adiante - 1.0f : adiante;
    return y;
}

// The phase step of four saws: their frequency over the rate, at most 0.45.
__attribute__ ((always_inline)) inline V4 passos (V4 frequencia, float sampleRate)
{
    const V4 bruto = frequencia / sampleRate;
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
    V4 fases[3];
    for (int o = 0; o < 3; ++o)
        fases[o] = V4 { vozes[0].fase[o], vozes[1].fase[o], vozes[2].fase[o], vozes[3].fase[o] };
    V8 ic1 {}, ic2 {}, banda {}, agudo {};
    for (int i = 0; i < 4; ++i)
    {
        ic1[i] = vozes[i].filtroE.ic1;
        ic2[i] = vozes[i].filtroE.ic2;
        ic1[i + 4] = vozes[i].filtroD.ic1;
        ic2[i + 4] = vozes[i].filtroD.ic2;
    }
    // The steps are computed again only when the frequencies move (chord glides).
    V4 f = todos4 (-1.0f), dt1 {}, dt2 {}, dt3 {};
    for (int j = 0; j < n; ++j)
    {
        const EntradaPad& e = entrada[j];
        const CoefSvf& c = e.filtro;
        V4 nova;
        std::memcpy (&nova, e.frequencia, sizeof nova);
        const auto mudou = nova != f;
        if ((mudou[0] | mudou[1] | mudou[2] | mudou[3]) != 0)
        {
            f = nova;
            dt1 = passos (f / razao, sampleRate);
            dt2 = passos (f, sampleRate);
            dt3 = passos (f * razao, sampleRate);
        }
        const V4 s1 = serras (fases[0], dt1);
        const V4 s2 = serras (fases[1], dt2);
        const V4 s3 = serras (fases[2], dt3);
        const V4 entradaE = s1 * (1.0f + w) + s2 + s3 * (1.0f - w);
        const V4 entradaD = s1 * (1.0f - w) + s2 + s3 * (1.0f + w);

        const V8 x { entradaE[0], entradaE[1], entradaE[2], entradaE[3], entradaD[0], entradaD[1], entradaD[2], entradaD[3] };
        const V8 d = x - ic2;
        banda = c.a1 * ic1 + c.a2 * d;
        const V8 grave = ic2 + c.a2 * ic1 + c.a3 * d;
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

// Built for the SSE2 baseline and for AVX2; the processor's own is chosen once, when the library loads
// (the results are the same bits).
typedef void (*FuncaoPad) (VozPad (&)[4], const EntradaPad*, int, float, float, float, float*, float*);

void padSse2 (VozPad (&vozes)[4], const EntradaPad* entrada, int n, float razao, float w, float sampleRate, float* padE, float* padD)
{
    padVetorial (vozes, entrada, n, razao, w, sampleRate, padE, padD);
}

#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) void padAvx2 (VozPad (&vozes)[4], const EntradaPad* entrada, int n, float razao, float w,
                                                float sampleRate, float* padE, float* padD)
{
    padVetorial (vozes, entrada, n, razao, w, sampleRate, padE, padD);
}

FuncaoPad escolherPad()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? padAvx2 : padSse2;
}
#else
FuncaoPad escolherPad()
{
    return padSse2;
}
#endif

const FuncaoPad pad4x3 = escolherPad();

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

void Quibador::ganhos (int n)
{
    // Five independent glides side by side, sample after sample.
    const bool toca[5] = { tocaBateria, tocaBaixo, tocaArpejo, tocaMelodia, tocaPad };
    float alvo[5], g[5];
    for (int k = 0; k < 5; ++k)
    {
        alvo[k] = toca[k] || ! rodando ? ganhoAlvo[k] : 0.0f;
        g[k] = ganhoSuave[k];
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 5; ++k)
        {
            g[k] += (alvo[k] - g[k]) * cSuave;
            corrida.g[k][i] = g[k];
        }
    for (int k = 0; k < 5; ++k)
        ganhoSuave[k] = g[k];
}

void Quibador::tocarBateria (int n, bool sortearFita)
{
    const float dt = 1.0f / sampleRate;
    auto& r = corrida;

    // Which drums sound in each sample, and their times.
    bool soa[CORRIDA][3];
    float tempos[CORRIDA][3];
    bool alguma = false;
    // (locals: the flags' stores would otherwise send the times through memory every sample)
    float tb = bumboT, tc = caixaT, th = chimbalT;
    for (int i = 0; i < n; ++i)
    {
        const bool b = tb < 0.7f, c = tc < 0.6f, h = th < 1.0f;
        soa[i][0] = b;
        soa[i][1] = c;
        soa[i][2] = h;
        tempos[i][0] = tb;
        tempos[i][1] = tc;
        tempos[i][2] = th;
        tb = b ? tb + dt : tb;
        tc = c ? tc + dt : tc;
        th = h ? th + dt : th;
        alguma = alguma || b || c || h;
    }
    bumboT = tb;
    caixaT = tc;
    chimbalT = th;
    if (! alguma)
    {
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
        return;
    }

    // The decays of all three drums, four at a time: kick pitch, body and click, hi-hat; snare gate,
    // body and noise (a decay is used only while its drum sounds).
    mat::Quatro e1[CORRIDA], e2[CORRIDA];
    if constexpr (mat::EXATA)
        for (int i = 0; i < n; ++i)
        {
            const float b = tempos[i][0], c = tempos[i][1], h = tempos[i][2];
            e1[i] = mat::exp (-mat::Quatro { b, b, b, h } / mat::Quatro { 0.028f, decaiBumbo, 0.0015f, chimbalDecai });
            e2[i] = mat::exp (-mat::Quatro { c - portaCaixa, c, c, 0.0f } / mat::Quatro { 0.012f, 0.05f, 0.04f, 1.0f });
        }
    else
        decair (decaimentos, n, tempos, soa, sampleRate, portaCaixa, decaiBumbo, chimbalDecai, e1, e2);

    // Phases and noise, in the order kick, snare, hi-hat (the noise draws follow that order)
    float fases[CORRIDA][2], cliques[CORRIDA], chiados[CORRIDA];
    float faseBumbo = bumboFase, faseCaixa = caixaFase;
    uint32_t semente = ruido;
    Svf filtroCaixa = caixaFiltro, filtroChimbal = chimbalFiltro;
    for (int i = 0; i < n; ++i)
    {
        cliques[i] = 0.0f;
        chiados[i] = 0.0f;
        r.chimbal[i] = 0.0f;
        if (soa[i][0])
        {
            faseBumbo += (44.0f + 120.0f * e1[i][0]) * dt;
            if (faseBumbo >= 1.0f)
                faseBumbo -= 1.0f;
            cliques[i] = 0.3f * sortearRuido (semente) * e1[i][2];
        }
        if (soa[i][1])
        {
            faseCaixa += 190.0f * dt;
            if (faseCaixa >= 1.0f)
                faseCaixa -= 1.0f;
            tick (filtroCaixa, coefCaixa, sortearRuido (semente));
            chiados[i] = 0.7f * filtroCaixa.banda + 0.5f * filtroCaixa.agudo;
        }
        if (soa[i][2])
        {
            tick (filtroChimbal, coefChimbal, sortearRuido (semente));
            r.chimbal[i] = filtroChimbal.agudo * chimbalVel * e1[i][3];
        }
        fases[i][0] = faseBumbo;
        fases[i][1] = faseCaixa;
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

    // The bodies, two samples at a time; kick and snare.
    float corpos[CORRIDA][2];
    senosDosPares (fases, corpos, n);
    for (int i = 0; i < n; ++i)
    {
        r.bumbo[i] = 1.6f * bumboVel * (cliques[i] + e1[i][1] * corpos[i][0]);
        r.caixa[i] = 0.0f;
        if (soa[i][1])
        {
            const float porta = tempos[i][1] < portaCaixa ? 1.0f : e2[i][0];
            const float corpo = 0.6f * corpos[i][1] * e2[i][1];
            const float chiado = chiados[i] * (0.22f + 0.78f * e2[i][2]) * porta;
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
            r.bumbo[i + k] = soa[i + k][0] ? q[k] : 0.0f;
    }
}

void Quibador::tocarBateria (float& bumbo, float& caixa, float& chimbal)
{
    tocarBateria (1, false);
    bumbo = corrida.bumbo[0];
    caixa = corrida.caixa[0];
    chimbal = corrida.chimbal[0];
}

void Quibador::controlarVozes (int n)
{
    const float dt = 1.0f / sampleRate;
    auto& b = vozBaixo;
    auto& a = vozArpejo;
    auto& m = vozMelodia;

    // Envelopes, glides and slow phases, sample after sample; what the cut-offs need is kept.
    float fases[CORRIDA][2]; // melody vibrato, pad sweep
    float notaMelodia[CORRIDA], tempoMelodia[CORRIDA], envFiltroBaixo[CORRIDA], envAcordes[CORRIDA];
    bool alguma[CORRIDA];
    // (locals: the flags' stores would otherwise send every envelope through memory every sample)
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
        alguma[i] = soaB || soaA || soaM || soaP;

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

    // The two sines of two samples at once.
    float senos[CORRIDA][2];
    senosDosPares (fases, senos, n);

    // Pitches of the voices that sound; a frequency is recomputed only when its pitch moved.
    for (int i = 0; i < n; ++i)
    {
        Controles& c = corrida.controles[i];
        if (! alguma[i])
            continue;
        const float profundidade = 0.22f * std::min (1.0f, std::max (0.0f, 2.0f * (tempoMelodia[i] - 0.3f)));
        const float alturas[3] = { b.nota, a.nota, notaMelodia[i] + profundidade * senos[i][0] };
        for (int k = 0; k < 3; ++k)
            if (c.soa[k] && alturas[k] != notaCalculada[k])
            {
                notaCalculada[k] = alturas[k];
                frequenciaVoz[k] = frequencia (alturas[k]);
            }
        for (int k = 0; k < 3; ++k)
            c.frequencia[k] = frequenciaVoz[k];
    }

    if constexpr (! mat::EXATA)
    {
        coeficientesLentos (n, envFiltroBaixo, senos, envAcordes);
        return;
    }
    // Cut-offs and filter coefficients: two samples' four cut-offs at once, in eight lanes.
    const float teto = 0.45f * sampleRate;
    const mat::Oito k { kVoz, kVoz, kVoz, kPad, kVoz, kVoz, kVoz, kPad };
    for (int i = 0; i < n; i += 2)
    {
        const int j = i + 1 < n ? i + 1 : i;
        const Controles& c = corrida.controles[i];
        const Controles& d = corrida.controles[j];
        // Cut-offs, as powers of two
        const mat::Oito q = mat::exp2 (mat::Oito { 7.5f * brilho + 2.5f * (1.0f + resso) * envFiltroBaixo[i],
                                                   7.0f * brilho + (2.5f + 3.5f * resso) * c.envFiltro[1],
                                                   6.8f * brilho + (1.5f + 3.0f * resso) * c.envFiltro[2],
                                                   0.7f * senos[i][1] + 7.5f * brilho + 1.5f * envAcordes[i] * (1.0f - pegada),
                                                   7.5f * brilho + 2.5f * (1.0f + resso) * envFiltroBaixo[j],
                                                   7.0f * brilho + (2.5f + 3.5f * resso) * d.envFiltro[1],
                                                   6.8f * brilho + (1.5f + 3.0f * resso) * d.envFiltro[2],
                                                   0.7f * senos[j][1] + 7.5f * brilho + 1.5f * envAcordes[j] * (1.0f - pegada) });

        // Filter coefficients: g = tan(pi * F / rate) of the cut-offs
        const mat::Oito cortes = q * mat::Oito { 30.0f, 80.0f, 160.0f, 60.0f, 30.0f, 80.0f, 160.0f, 60.0f };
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
        Q e { 7.5f * brilho + 2.5f * (1.0f + resso) * envFiltroBaixo[i], 7.0f * brilho + (2.5f + 3.5f * resso) * c.envFiltro[1],
              6.8f * brilho + (1.5f + 3.0f * resso) * c.envFiltro[2],
              0.7f * senos[i][1] + 7.5f * brilho + 1.5f * acordes[i] * (1.0f - pegada) };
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

void Quibador::tocarVozes (float& somBaixo, float& somArpejo, float& somMelodia, float& padE, float& padD)
{
    tocarVozes (1, [] (Etapa) {});
    somBaixo = corrida.baixo[0];
    somArpejo = corrida.arpejo[0];
    somMelodia = corrida.melodia[0];
    padE = corrida.padE[0];
    padD = corrida.padD[0];
}

void Quibador::misturar (int n)
{
    auto& r = corrida;
    for (int i = 0; i < n; ++i)
    {
        const float chimbal = 0.22f * r.g[0][i] * r.chimbal[i];
        const float somBaixo = 0.5f * r.g[1][i] * r.baixo[i];
        const float somArpejo = 0.25f * r.g[2][i] * r.arpejo[i];
        const float somMelodia = 0.28f * r.g[3][i] * r.melodia[i];
        const float padE = 0.11f * r.g[4][i] * r.padE[i];
        const float padD = 0.11f * r.g[4][i] * r.padD[i];
        const float bumbo = r.bumbo[i], caixa = r.caixa[i];
        const float centro = r.g[0][i] * (0.9f * bumbo + 0.45f * caixa);
        r.secoE[i] = 0.8f * chimbal + centro + somBaixo + (1.0f - panArpejo) * somArpejo + somMelodia + padE;
        r.secoD[i] = 1.2f * chimbal + centro + somBaixo + (1.0f + panArpejo) * somArpejo + somMelodia + padD;
        r.envioSala[i] = r.g[0][i] * (0.03f * bumbo + 0.6f * caixa) + 0.2f * chimbal + 0.05f * somBaixo + 0.5f * somArpejo + 0.55f * somMelodia + 0.35f * (padE + padD);
        r.envioEco[i] = 0.1f * chimbal + 0.3f * r.g[0][i] * caixa + 1.3f * somArpejo + somMelodia;
    }
}

// Ping-pong echo, three quarters of a beat; then the dry mix, the room and the echo summed.
void Quibador::ecoar (int n)
{
    auto& r = corrida;
    const float atraso = std::min (45.0f * sampleRate / bpm, float (ecoE.size()) - 4.0f);
    float filtroE = ecoFiltro[0], filtroD = ecoFiltro[1];
    uint64_t pos = posEco;
    for (int i = 0; i < n; ++i)
    {
        const float y1 = lerAtraso (ecoE, pos, atraso);
        const float y2 = lerAtraso (ecoD, pos, atraso);
        filtroE += (y2 - filtroE) * 0.3f;
        filtroD += (y1 - filtroD) * 0.3f;
        ecoE[pos] = realimentaEco * filtroE + r.envioEco[i];
        ecoD[pos] = realimentaEco * filtroD;
        avancarAnel (pos, ecoE.size());

        r.x[0][i] = ganhoSeco * r.secoE[i] + retornoSala * r.salaE[i] + retornoEco * y1;
        r.x[1][i] = ganhoSeco * r.secoD[i] + retornoSala * r.salaD[i] + retornoEco * y2;
    }
    ecoFiltro[0] = filtroE;
    ecoFiltro[1] = filtroD;
    posEco = pos;
}

// Brightness shelf at 2200 Hz.
void Quibador::aplicarBrilho (int n)
{
    float* e = corrida.x[0];
    float* d = corrida.x[1];
    float fE = brilhoFiltro[0], fD = brilhoFiltro[1];
    for (int i = 0; i < n; ++i)
    {
        fE += (e[i] - fE) * cBrilho;
        fD += (d[i] - fD) * cBrilho;
        e[i] = fE + ganhoBrilho * (e[i] - fE);
        d[i] = fD + ganhoBrilho * (d[i] - fD);
    }
    brilhoFiltro[0] = fE;
    brilhoFiltro[1] = fD;
}

// Two samples' left and right in one group of four.
void Quibador::saturar (int n)
{
    float* e = corrida.x[0];
    float* d = corrida.x[1];
    for (int i = 0; i < n; i += 2)
    {
        const int j = i + 1 < n ? i + 1 : i;
        const mat::Quatro t = mat::tanh (mat::Quatro { ganhoDrive * e[i], ganhoDrive * d[i], ganhoDrive * e[j], ganhoDrive * d[j] });
        e[i] = compensaDrive * t[0];
        d[i] = compensaDrive * t[1];
        e[j] = compensaDrive * t[2];
        d[j] = compensaDrive * t[3];
    }
}

// Capture (the last second of output is always at hand), then the slice repeat replaces the live signal.
void Quibador::repetirGlitch (int n)
{
    float* e = corrida.x[0];
    float* d = corrida.x[1];
    for (int i = 0; i < n; ++i)
    {
        capturaE[posCaptura] = e[i];
        capturaD[posCaptura] = d[i];
        avancarAnel (posCaptura, capturaE.size());

        if (glitchAtivo && tamanhoRepeticao > 0)
        {
            const int32_t l = tamanhoRepeticao;
            const int32_t j = posRepeticao;
            const uint64_t q = (inicioRepeticao + uint64_t (j)) % capturaE.size();
            const float fade = std::min ({ float (j) / 48.0f, float (l - j) / 48.0f, 1.0f });
            e[i] = capturaE[q] * fade;
            d[i] = capturaD[q] * fade;
            posRepeticao = j + 1 >= l ? 0 : j + 1;
        }
    }
}

// Sample-and-hold with bit reduction.
void Quibador::esmagar (int n)
{
    if (! (glitch > 0.0f))
        return;
    for (int i = 0; i < n; ++i)
    {
        if (++contRetencao >= fatorRetencao)
        {
            contRetencao = 0;
            amostraRetida[0] = corrida.x[0][i];
            amostraRetida[1] = corrida.x[1][i];
        }
        for (int c = 0; c < 2; ++c)
        {
            float& x = corrida.x[c][i];
            const float y = std::round (amostraRetida[c] * niveisCrush) / niveisCrush;
            x += misturaCrush * (y - x);
        }
    }
}

// Tape: wow and flutter, saturation, two low-pass stages, hiss. Phases, delay-line reads and the filters
// go sample after sample; the sines and the saturation take two samples at a time.
void Quibador::passarFita (int n)
{
    const float dt = 1.0f / sampleRate;
    float* e = corrida.x[0];
    float* d = corrida.x[1];

    float fases[CORRIDA][2];
    for (int i = 0; i < n; ++i)
    {
        faseFita[0] += 0.5f * dt;
        if (faseFita[0] >= 1.0f)
            faseFita[0] -= 1.0f;
        faseFita[1] += 6.3f * dt;
        if (faseFita[1] >= 1.0f)
            faseFita[1] -= 1.0f;
        fases[i][0] = faseFita[0];
        fases[i][1] = faseFita[1];
    }

    float senos[CORRIDA][2];
    senosDosPares (fases, senos, n);
    float atrasos[CORRIDA];
    for (int i = 0; i < n; ++i)
        atrasos[i] = (((1.0f + senos[i][0]) * 0.0018f + senos[i][1] * 0.00022f) * vhs + 0.004f) * sampleRate;

    float lidos[CORRIDA][2];
    for (int i = 0; i < n; ++i)
    {
        fitaE[posFita] = e[i];
        fitaD[posFita] = d[i];
        lidos[i][0] = ganhoFita * lerAtraso (fitaE, posFita, atrasos[i]);
        lidos[i][1] = ganhoFita * lerAtraso (fitaD, posFita, atrasos[i]);
        avancarAnel (posFita, fitaE.size());
    }

    for (int i = 0; i < n; i += 2)
    {
        const int j = i + 1 < n ? i + 1 : i;
        const mat::Quatro u = mat::tanh (mat::Quatro { lidos[i][0], lidos[i][1], lidos[j][0], lidos[j][1] });
        lidos[i][0] = compensaFita * u[0];
        lidos[i][1] = compensaFita * u[1];
        lidos[j][0] = compensaFita * u[2];
        lidos[j][1] = compensaFita * u[3];
    }

    const float chiado = 0.006f * vhs * vhs;
    float f0 = fitaFiltro[0], f1 = fitaFiltro[1], f2 = fitaFiltro[2], f3 = fitaFiltro[3];
    for (int i = 0; i < n; ++i)
    {
        f0 += (lidos[i][0] - f0) * cFita;
        f1 += (f0 - f1) * cFita;
        f2 += (lidos[i][1] - f2) * cFita;
        f3 += (f2 - f3) * cFita;
        e[i] = f1 + chiado * corrida.ruidoFita[0][i];
        d[i] = f3 + chiado * corrida.ruidoFita[1][i];
    }
    fitaFiltro[0] = f0;
    fitaFiltro[1] = f1;
    fitaFiltro[2] = f2;
    fitaFiltro[3] = f3;
}

// The DC the voices carry (the arpeggio's 35 % pulse is not centred) is taken out far below the
// audible band, then the volume goes into the soft clipper, two samples' left and right at a time.
void Quibador::limitar (int n, float* esquerda, float* direita)
{
    float* e = corrida.x[0];
    float* d = corrida.x[1];
    float entradaE = dcEntrada[0], saidaE = dcSaida[0], entradaD = dcEntrada[1], saidaD = dcSaida[1];
    for (int i = 0; i < n; ++i)
    {
        saidaE = e[i] - entradaE + (1.0f - cDc) * saidaE;
        saidaD = d[i] - entradaD + (1.0f - cDc) * saidaD;
        entradaE = e[i];
        entradaD = d[i];
        e[i] = ganhoVolume * saidaE;
        d[i] = ganhoVolume * saidaD;
    }
    dcEntrada[0] = entradaE;
    dcSaida[0] = saidaE;
    dcEntrada[1] = entradaD;
    dcSaida[1] = saidaD;
    for (int i = 0; i < n; i += 2)
    {
        const int j = i + 1 < n ? i + 1 : i;
        const mat::Quatro y = mat::tanh (mat::Quatro { e[i], d[i], e[j], d[j] });
        esquerda[i] = y[0];
        direita[i] = y[1];
        esquerda[j] = y[2];
        direita[j] = y[3];
    }
}

void Quibador::mestre (const float (&g)[5], float bumbo, float caixa, float chimbal, float somBaixo, float somArpejo,
                       float somMelodia, float padE, float padD, float& esquerda, float& direita)
{
    auto& r = corrida;
    for (int k = 0; k < 5; ++k)
        r.g[k][0] = g[k];
    r.bumbo[0] = bumbo;
    r.caixa[0] = caixa;
    r.chimbal[0] = chimbal;
    r.baixo[0] = somBaixo;
    r.arpejo[0] = somArpejo;
    r.melodia[0] = somMelodia;
    r.padE[0] = padE;
    r.padD[0] = padD;
    r.ruidoFita[0][0] = sortearRuido (ruido);
    r.ruidoFita[1][0] = sortearRuido (ruido);
    mestre (1, &esquerda, &direita, [] (Etapa) {});
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
