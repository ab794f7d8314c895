// The group gains, and the master chain: mix and sends, echo, shelf, drive, glitch repeat, crush, tape,
// DC blocker and soft clipper (the room is Espaco).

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

// Each group's gain follows its target through a one-pole glide. With cSuave 0.5, a gain going
// from 0 to 1 runs 0.5, 0.75, 0.875 and so on. Every sample's value is stored in corrida.g so that
// misturar can use it.
void Quibador::ganhos (int n)
{
    // Five independent glides side by side, sample after sample.
    const bool toca[5] = { tocaBateria, tocaBaixo, tocaArpejo, tocaMelodia, tocaPad };
    float alvo[5], g[5];
    for (int k = 0; k < 5; ++k)
    {
        // The || binds before ?:, so the target is the group's gain when it plays or when the
        // transport is stopped, and 0 only for a silent group while running.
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

void Quibador::misturar (int n)
{
    auto& r = corrida;
    for (int i = 0; i < n; ++i)
    {
        // The hi-hat already carries the drum group's gain, so its sends below do not multiply by
        // g[0] again; its 0.8 and 1.2 weights put it slightly to the right.
        const float chimbal = 0.22f * r.g[0][i] * r.chimbal[i];
        const float somBaixo = 0.5f * r.g[1][i] * r.baixo[i];
        const float somArpejo = 0.25f * r.g[2][i] * r.arpejo[i];
        const float somMelodia = 0.28f * r.g[3][i] * r.melodia[i];
        const float padE = 0.11f * r.g[4][i] * r.padE[i];
        const float padD = 0.11f * r.g[4][i] * r.padD[i];
        const float bumbo = r.bumbo[i], caixa = r.caixa[i];
        const float centro = r.g[0][i] * (0.9f * bumbo + 0.45f * caixa);
        // At panArpejo 0 the arpeggio goes equally to both sides; at 1 the left gets nothing and
        // the right twice the level.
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
    // Three quarters of a beat is 45/bpm seconds; at 120 bpm and 48000 Hz that is 45*48000/120 =
    // 18000 samples. The delay is capped a few samples short of the line's length.
    const float atraso = std::min (45.0f * sampleRate / bpm, float (ecoE.size()) - 4.0f);
    float filtroE = ecoFiltro[0], filtroD = ecoFiltro[1];
    uint64_t pos = posEco;
    for (int i = 0; i < n; ++i)
    {
        const float y1 = lerAtraso (ecoE, pos, atraso);
        const float y2 = lerAtraso (ecoD, pos, atraso);
        // Each side's damping filter takes the other side's output. A send enters only the left
        // line and then alternates sides, each repeat passing once more through the 0.3 low-pass.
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
        // fE is a one-pole low-pass, and the output is that low part plus ganhoBrilho times the
        // rest. A ganhoBrilho of 1 returns the input unchanged.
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
        // With an odd n, the last sample fills both halves of the group and is written twice with
        // the same value.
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
        // Capture happens before the repeat replaces the sample, so the ring always holds the live
        // output and never the repeat itself.
        capturaE[posCaptura] = e[i];
        capturaD[posCaptura] = d[i];
        avancarAnel (posCaptura, capturaE.size());

        if (glitchAtivo && tamanhoRepeticao > 0)
        {
            const int32_t l = tamanhoRepeticao;
            const int32_t j = posRepeticao;
            const uint64_t q = (inicioRepeticao + uint64_t (j)) % capturaE.size();
            // This gives 48-sample ramps at both ends of the slice. With l = 480, j = 0 gives 0, j
            // = 24 gives 0.5, and j = 470 gives 10/48.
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
    // The negated test also skips the stage when glitch is NaN.
    if (! (glitch > 0.0f))
        return;
    for (int i = 0; i < n; ++i)
    {
        // A new value is held only every fatorRetencao samples; with a factor of 1 or less the
        // stage takes every sample.
        if (++contRetencao >= fatorRetencao)
        {
            contRetencao = 0;
            amostraRetida[0] = corrida.x[0][i];
            amostraRetida[1] = corrida.x[1][i];
        }
        for (int c = 0; c < 2; ++c)
        {
            float& x = corrida.x[c][i];
            // The held value is rounded to steps of 1/niveisCrush, and misturaCrush blends it with
            // the live sample.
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
        // The write comes before the read at the same position, so the delay is counted from the
        // current sample.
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

    // The hiss grows with the square of vhs. Its noise was drawn earlier in the run into
    // ruidoFita.
    const float chiado = 0.006f * vhs * vhs;
    float f0 = fitaFiltro[0], f1 = fitaFiltro[1], f2 = fitaFiltro[2], f3 = fitaFiltro[3];
    for (int i = 0; i < n; ++i)
    {
        // Each channel runs through two one-pole low-passes in series, f0 then f1 on the left and
        // f2 then f3 on the right.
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
        // DC blocker: y = x - previous x + (1 - cDc) * previous y, so a constant input decays out
        // of the output.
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
        // tanh keeps every output sample strictly inside -1..1.
        const mat::Quatro y = mat::tanh (mat::Quatro { e[i], d[i], e[j], d[j] });
        esquerda[i] = y[0];
        direita[i] = y[1];
        esquerda[j] = y[2];
        direita[j] = y[3];
    }
}

// Single-sample form: loads one sample's voices and gains into slot 0 of the run, draws the two
// tape-noise values from the shared generator, and runs the block chain with n = 1 and a callback
// that ignores every stage.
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
