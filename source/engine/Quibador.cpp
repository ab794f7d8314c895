/*
 * Sets the engine up for a sample rate and turns its 0..1 inputs into the values the stages read.
 * prepare saves what the user set, replaces the whole object with a default one, restores those
 * settings, sizes the delay buffers and computes the rate-fixed coefficients. derivar then
 * recomputes every input-dependent value; it reads sampleRate, so it must come after prepare.
 */
#include "Quibador.h"

#include "Dsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
{
// One name per stage, in the order of Etapa, so NOMES_ETAPAS[e] names stage e.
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
constexpr float PI = 3.14159265358979f;

// Pad oscillators start at fixed phases so that every render begins the same way.
constexpr float FASES_PAD[4][3] = {
    { 0.549031f, 0.916482f, 0.0397567f },
    { 0.651363f, 0.468412f, 0.897910f },
    { 0.874203f, 0.603826f, 0.710864f },
    { 0.378258f, 0.472392f, 0.283252f },
};

float decibeis (float g) { return std::pow (10.0f, g / 20.0f); }
} // namespace

// The per-sample step of a one-pole smoother that covers about 63% of the way in tau seconds: tau
// = 0.03 at 48 kHz gives 1 - exp(-1/1440), about 0.00069.
float Quibador::coeficiente (float tau) const
{
    return 1.0f - std::exp (-1.0f / (sampleRate * tau));
}

void Quibador::prepare (double taxa)
{
    // Keep what the user set: the 23 inputs, the groove, the melody, one's own progression and the left
    // hand's chord.
    float entradas[NUM_ENTRADAS];
    lerEntradas (entradas);
    const float swingSalvo = swing;
    const bool colcheiasSalvo = swingEmColcheias;
    const int32_t sentirSalvo = sentir;
    Step melodiaSalva[NUM_PASSOS];
    std::copy (std::begin (passos), std::end (passos), melodiaSalva);
    const int32_t mao = grauMao;
    const bool propria = progressaoPropria;
    int32_t graus[4];
    std::copy (std::begin (grausProprios), std::end (grausProprios), graus);

    *this = Quibador();

    // The reset to a default object cleared every field, buffers included, so the saved settings
    // are put back before anything is sized.
    definirEntradas (entradas);
    swing = swingSalvo;
    swingEmColcheias = colcheiasSalvo;
    sentir = sentirSalvo;
    std::copy (std::begin (melodiaSalva), std::end (melodiaSalva), passos);
    grauMao = mao;
    progressaoPropria = propria;
    std::copy (std::begin (graus), std::end (graus), grausProprios);

    sampleRate = float (taxa);

    // Buffer length for a duration plus 8 samples of margin: 2 s at 48 kHz gives 96008.
    const auto tamanho = [this] (float segundos) { return size_t (int (segundos * sampleRate)) + 8; };
    ecoE.assign (tamanho (2.0f), 0.0f);
    ecoD.assign (tamanho (2.0f), 0.0f);
    capturaE.assign (tamanho (1.0f), 0.0f);
    capturaD.assign (tamanho (1.0f), 0.0f);
    fitaE.assign (tamanho (0.02f), 0.0f);
    fitaD.assign (tamanho (0.02f), 0.0f);

    sala.prepare (sampleRate);

    for (int v = 0; v < 4; ++v)
        for (int o = 0; o < 3; ++o)
            vozesPad[v].fase[o] = FASES_PAD[v][o];

    cAtaqueArpejo = coeficiente (0.001f);
    cAtaqueBaixo = coeficiente (0.002f);
    cAtaqueMelodia = coeficiente (0.006f);
    cSolturaBaixo = coeficiente (0.025f);
    cSuave = coeficiente (0.030f);
    cSolturaMelodia = coeficiente (0.180f);
    cGlideMelodia = coeficiente (0.050f);
    cAtaquePad = coeficiente (0.600f);
    cSolturaPad = coeficiente (1.4f);
    cGlidePad = coeficiente (0.220f);

    // Cut-offs are capped at 0.45 of the rate: at 8 kHz the hi-hat's 7500 Hz becomes 3600 Hz.
    coefCaixa = dsp::coefSvf (std::min (0.45f * sampleRate, 1900.0f), 1.51f, sampleRate);
    coefChimbal = dsp::coefSvf (std::min (0.45f * sampleRate, 7500.0f), 1.608f, sampleRate);
    cDc = 1.0f - std::exp (-2.0f * PI * 2.0f / sampleRate);
    for (int v = 0; v < 4; ++v)
    {
        // Exponent range of each voice filter, from 16 Hz up to 0.45 of the rate, over its base:
        // for the bass's 30 Hz base at 48 kHz, about -0.91 to 9.49.
        cortesLentos.minimo[v] = std::log2 (16.0f / BASES_CORTE[v]);
        cortesLentos.maximo[v] = std::log2 (0.45f * sampleRate / BASES_CORTE[v]);
    }

    derivar();
}

void Quibador::derivar()
{
    const float niveis[5] = { bateria, baixo, arpejo, melodia, pad };
    for (int g = 0; g < 5; ++g)
        ganhoAlvo[g] = niveis[g] < 0.005f ? 0.0f : decibeis (40.0f * (niveis[g] - 0.7f));

    const float p = pegada;
    const auto c = [this] (float tau) { return coeficiente (std::max (0.00001f, tau)); };

    // pegada sweeps each time exponentially: the bass filter envelope's time goes from 0.02 s at 0
    // to 1.6 s at 1.
    cEnvFiltroBaixo = c (0.02f * std::pow (80.0f, p));
    cEnvFiltroArpejo = c (0.04f * std::pow (25.0f, p));
    cAcentoBaixo = c (0.07f * std::pow (40.0f, p));
    decaiBumbo = 0.1f + 0.5f * p * p;
    portaCaixa = 0.05f + 0.3f * p * p;
    // resso 0..1 maps to a resonance of 0..0.98, so the damping k falls from 2 to about 0.08; the
    // pad uses 0.8 of that resonance, so its filter stays more damped.
    ressonancia = 0.98f * (1.0f - std::pow (1.0f - resso, 2.5f));
    kVoz = 2.0f - 1.96f * std::clamp (ressonancia, 0.0f, 1.0f);
    kPad = 2.0f - 1.96f * std::clamp (0.8f * ressonancia, 0.0f, 1.0f);
    duracaoBaixo = 0.1f + 0.9f * p * p;
    duracaoArpejo = 0.08f + 0.92f * p * p;
    duracaoMelodia = 0.25f + 0.7f * p * p;
    ganhoBrilho = decibeis (22.0f * (brilho - 0.5f));
    cBrilho = 1.0f - std::exp (-2.0f * PI * 2200.0f / sampleRate);
    sustentoPad = 0.15f + 0.85f * p * p;
    cEnvFiltroMelodia = c (0.06f + 1.2f * p);
    cAcorde = c (0.12f + 1.4f * p);

    // Ratios of 15, 26 and 60 cents scaled by detune: at detune 1 the 60-cent ratio is about
    // 1.035.
    razaoDetune15 = std::pow (2.0f, 15.0f * detune / 1200.0f);
    razaoDetune26 = std::pow (2.0f, 26.0f * detune / 1200.0f);
    razaoDetune60 = std::pow (2.0f, 60.0f * detune / 1200.0f);
    espalhamento = detune;

    // At drive 1 the gain is 25, and 25^-0.18, about 0.56, pulls the level back down.
    ganhoDrive = 1.0f + 24.0f * std::pow (drive, 2.2f);
    compensaDrive = std::pow (ganhoDrive, -0.18f);
    // From glitch 0 to 1 the crush goes from 4096 levels to 8 and the hold factor from 1 to 10;
    // the crush mix reaches 1 at glitch 0.5.
    niveisCrush = std::pow (2.0f, 12.0f - 9.0f * std::sqrt (glitch));
    fatorRetencao = int32_t (9.0f * glitch) + 1;
    misturaCrush = std::min (2.0f * glitch, 1.0f);
    ganhoFita = 1.0f + 2.0f * vhs;
    compensaFita = std::pow (1.0f + 2.0f * vhs, -0.7f);
    // The tape low-pass falls from 18 kHz at vhs 0 to about 3 kHz at vhs 1.
    cFita = 1.0f - std::exp (-2.0f * PI * 18000.0f * std::pow (0.17f, vhs) / sampleRate);
    tempoSala = 0.5f + 6.5f * espaco;
    retornoSala = 4.6f * espaco;
    retornoEco = 4.5f * eco;
    realimentaEco = 0.25f + 0.62f * eco;
    // The dry path shrinks as room and echo grow: both at 1 leave 0.55 × 0.6 = 0.33.
    ganhoSeco = (1.0f - 0.45f * espaco) * (1.0f - 0.4f * eco);
    ganhoVolume = decibeis (30.0f * (volume - 0.7f));
}

} // namespace QUIBADOR_MOTOR
} // namespace quibador
