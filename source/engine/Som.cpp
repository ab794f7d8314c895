#include "Dsp.h"
#include "Quibador.h"

#include <algorithm>
#include <cmath>

namespace quibador
{
using namespace dsp;

namespace
{
// One-pole amplitude envelope towards the gate.
inline void seguir (float& env, bool gate, float ataque, float soltura)
{
    env += ((gate ? 1.0f : 0.0f) - env) * (gate ? ataque : soltura);
}

} // namespace

void Quibador::tocarBateria (float& bumbo, float& caixa, float& chimbal)
{
    const float dt = 1.0f / sampleRate;

    if (bumboT < 0.7f)
    {
        const float f = 44.0f + 120.0f * std::exp (-bumboT / 0.028f);
        bumboFase += f * dt;
        if (bumboFase >= 1.0f)
            bumboFase -= 1.0f;
        const float corpo = std::sin (DOIS_PI * bumboFase);
        const float env = std::exp (-bumboT / decaiBumbo);
        const float clique = 0.3f * sortearRuido (ruido) * std::exp (-bumboT / 0.0015f);
        bumbo = std::tanh (1.6f * bumboVel * (clique + env * corpo));
        bumboT += dt;
    }

    if (caixaT < 0.6f)
    {
        caixaFase += 190.0f * dt;
        if (caixaFase >= 1.0f)
            caixaFase -= 1.0f;
        const float porta = caixaT < portaCaixa ? 1.0f : std::exp (-(caixaT - portaCaixa) / 0.012f);
        tick (caixaFiltro, coefCaixa, sortearRuido (ruido));
        const float corpo = 0.6f * std::sin (DOIS_PI * caixaFase) * std::exp (-caixaT / 0.05f);
        const float chiado = (0.7f * caixaFiltro.banda + 0.5f * caixaFiltro.agudo)
                             * (0.22f + 0.78f * std::exp (-caixaT / 0.04f)) * porta;
        caixa = caixaVel * (corpo + chiado);
        caixaT += dt;
    }

    if (chimbalT < 1.0f)
    {
        tick (chimbalFiltro, coefChimbal, sortearRuido (ruido));
        chimbal = chimbalFiltro.agudo * chimbalVel * std::exp (-chimbalT / chimbalDecai);
        chimbalT += dt;
    }
}

void Quibador::tocarVozes (float& baixo, float& arpejo, float& melodia, float& padE, float& padD)
{
    const float dt = 1.0f / sampleRate;
    const float kVoz = 2.0f - 1.96f * std::clamp (ressonancia, 0.0f, 1.0f);

    // Bass: saw plus a square an octave below; each note starts accented
    {
        auto& v = vozBaixo;
        seguir (v.env, v.gate, cAtaqueBaixo, cSolturaBaixo);
        v.envFiltro *= 1.0f - cEnvFiltroBaixo;
        acentoBaixo *= 1.0f - cAcentoBaixo;
        if (v.env > 0.0001f)
        {
            const float f = frequencia (v.nota);
            const float x = 0.7f * serra (v.fase[0], f, sampleRate) + 0.45f * pulso (v.fase[1], 0.5f * f, sampleRate, 0.5f);
            const float corte = 30.0f * std::exp2 (7.5f * brilho + 2.5f * (1.0f + resso) * v.envFiltro);
            const float grave = tick (v.filtro, coefSvf (limitarCorte (corte, sampleRate), kVoz, sampleRate), x);
            baixo = grave * v.env * (0.25f + 0.75f * acentoBaixo);
        }
    }

    // Arpeggio: a 35 % pulse and a saw, detuned apart
    {
        auto& v = vozArpejo;
        seguir (v.env, v.gate, cAtaqueArpejo, cSuave);
        v.envFiltro *= 1.0f - cEnvFiltroArpejo;
        if (v.env > 0.0001f)
        {
            const float f = frequencia (v.nota);
            const float x = 0.6f * pulso (v.fase[0], f / razaoDetune15, sampleRate, 0.35f)
                            + 0.5f * serra (v.fase[1], f * razaoDetune15, sampleRate);
            const float corte = 80.0f * std::exp2 (7.0f * brilho + (2.5f + 3.5f * resso) * v.envFiltro);
            const float grave = tick (v.filtro, coefSvf (limitarCorte (corte, sampleRate), kVoz, sampleRate), x);
            arpejo = grave * v.env * (0.2f + 0.8f * v.envFiltro);
        }
    }

    // Melody: two detuned saws and a sub square, with delayed vibrato and legato glides
    {
        auto& v = vozMelodia;
        v.nota += (v.alvo - v.nota) * (v.ligada ? cGlideMelodia : 1.0f);
        seguir (v.env, v.gate, cAtaqueMelodia, cSolturaMelodia);
        v.envFiltro *= 1.0f - cEnvFiltroMelodia;
        v.tempo += dt;
        if (v.env > 0.0001f)
        {
            faseVibrato += 5.3f * dt;
            if (faseVibrato >= 1.0f)
                faseVibrato -= 1.0f;
            const float profundidade = 0.22f * std::min (1.0f, std::max (0.0f, 2.0f * (v.tempo - 0.3f)));
            const float f = frequencia (v.nota + profundidade * std::sin (DOIS_PI * faseVibrato));
            const float x = 0.5f * serra (v.fase[0], f / razaoDetune26, sampleRate)
                            + 0.5f * serra (v.fase[1], f * razaoDetune26, sampleRate)
                            + 0.3f * pulso (v.fase[2], 0.5f * f, sampleRate, 0.5f);
            const float corte = 160.0f * std::exp2 (6.8f * brilho + (1.5f + 3.0f * resso) * v.envFiltro);
            const float grave = tick (v.filtro, coefSvf (limitarCorte (corte, sampleRate), kVoz, sampleRate), x);
            melodia = grave * v.env * (0.6f + 0.4f * v.envFiltro);
        }
    }

    // Pad: four voices of three saws, spread in stereo, under one slowly sweeping filter
    {
        seguir (envPad, tocaPad && rodando, cAtaquePad, cSolturaPad);
        if (envPad > 0.0001f)
        {
            faseLfoPad += 0.08f * dt;
            if (faseLfoPad >= 1.0f)
                faseLfoPad -= 1.0f;
            const float corte = 60.0f * std::exp2 (0.7f * std::sin (DOIS_PI * faseLfoPad) + 7.5f * brilho
                                                   + 1.5f * envAcorde * (1.0f - pegada));
            const float kPad = 2.0f - 1.96f * std::clamp (0.8f * ressonancia, 0.0f, 1.0f);
            const CoefSvf coef = coefSvf (limitarCorte (corte, sampleRate), kPad, sampleRate);
            const float w = espalhamento;
            float somaE = 0.0f, somaD = 0.0f;
            for (int i = 0; i < 4; ++i)
            {
                auto& v = vozesPad[i];
                v.nota += (v.alvo - v.nota) * cGlidePad;
                if (v.nota != notaCalculadaPad[i])
                {
                    notaCalculadaPad[i] = v.nota;
                    frequenciaPad[i] = frequencia (v.nota);
                }
                const float f = frequenciaPad[i];
                const float s1 = serra (v.fase[0], f / razaoDetune60, sampleRate);
                const float s2 = serra (v.fase[1], f, sampleRate);
                const float s3 = serra (v.fase[2], f * razaoDetune60, sampleRate);
                somaE += tick (v.filtroE, coef, s1 * (1.0f + w) + s2 + s3 * (1.0f - w));
                somaD += tick (v.filtroD, coef, s1 * (1.0f - w) + s2 + s3 * (1.0f + w));
            }
            const float nivel = envPad * envAcorde;
            envAcorde += (sustentoPad - envAcorde) * cAcorde;
            padE = somaE * nivel;
            padD = somaD * nivel;
        }
    }
}

void Quibador::mestre (const float (&g)[5], float bumbo, float caixa, float chimbal, float baixo, float arpejo,
                       float melodia, float padE, float padD, float& esquerda, float& direita)
{
    const float dt = 1.0f / sampleRate;

    // 2-3. Weighted voices and the dry mix
    const float h = 0.22f * g[0] * chimbal;
    const float b = 0.5f * g[1] * baixo;
    const float a = 0.25f * g[2] * arpejo;
    const float m = 0.28f * g[3] * melodia;
    const float pE = 0.11f * g[4] * padE;
    const float pD = 0.11f * g[4] * padD;
    const float centro = g[0] * (0.9f * bumbo + 0.45f * caixa);
    const float secoE = 0.8f * h + centro + b + (1.0f - panArpejo) * a + m + pE;
    const float secoD = 1.2f * h + centro + b + (1.0f + panArpejo) * a + m + pD;

    // 4. Space
    const float envioSala = g[0] * (0.03f * bumbo + 0.6f * caixa) + 0.2f * h + 0.05f * b + 0.5f * a + 0.55f * m
                            + 0.35f * (pE + pD);
    float salaE = 0.0f, salaD = 0.0f;
    sala.tick (envioSala, tempoSala, salaE, salaD);

    // 5. Ping-pong echo, three quarters of a beat
    const float envioEco = 0.1f * h + 0.3f * g[0] * caixa + 1.3f * a + m;
    const float atraso = std::min (45.0f * sampleRate / bpm, float (ecoE.size()) - 4.0f);
    const float y1 = lerAtraso (ecoE, posEco, atraso);
    const float y2 = lerAtraso (ecoD, posEco, atraso);
    ecoFiltro[0] += (y2 - ecoFiltro[0]) * 0.3f;
    ecoFiltro[1] += (y1 - ecoFiltro[1]) * 0.3f;
    ecoE[posEco] = realimentaEco * ecoFiltro[0] + envioEco;
    ecoD[posEco] = realimentaEco * ecoFiltro[1];
    avancarAnel (posEco, ecoE.size());

    // 6. Sum
    float x[2] = { ganhoSeco * secoE + retornoSala * salaE + retornoEco * y1,
                   ganhoSeco * secoD + retornoSala * salaD + retornoEco * y2 };

    for (int c = 0; c < 2; ++c)
    {
        // 7. Brightness shelf at 2200 Hz
        brilhoFiltro[c] += (x[c] - brilhoFiltro[c]) * cBrilho;
        x[c] = brilhoFiltro[c] + ganhoBrilho * (x[c] - brilhoFiltro[c]);
        // 8. Drive
        x[c] = compensaDrive * std::tanh (ganhoDrive * x[c]);
    }

    // 9. Capture: the last second of output is always at hand for the glitch
    capturaE[posCaptura] = x[0];
    capturaD[posCaptura] = x[1];
    avancarAnel (posCaptura, capturaE.size());

    // 10. Glitch repeat: the live signal is replaced by the looping slice
    if (glitchAtivo && tamanhoRepeticao > 0)
    {
        const int32_t l = tamanhoRepeticao;
        const int32_t j = posRepeticao;
        const uint64_t q = (inicioRepeticao + uint64_t (j)) % capturaE.size();
        const float fade = std::min ({ float (j) / 48.0f, float (l - j) / 48.0f, 1.0f });
        x[0] = capturaE[q] * fade;
        x[1] = capturaD[q] * fade;
        posRepeticao = j + 1 >= l ? 0 : j + 1;
    }

    // 11. Sample-and-hold with bit reduction
    if (glitch > 0.0f)
    {
        if (++contRetencao >= fatorRetencao)
        {
            contRetencao = 0;
            amostraRetida[0] = x[0];
            amostraRetida[1] = x[1];
        }
        for (int c = 0; c < 2; ++c)
        {
            const float y = std::round (amostraRetida[c] * niveisCrush) / niveisCrush;
            x[c] += misturaCrush * (y - x[c]);
        }
    }

    // 12. Tape: wow and flutter, saturation, two low-pass stages, hiss
    fitaE[posFita] = x[0];
    fitaD[posFita] = x[1];
    faseFita[0] += 0.5f * dt;
    if (faseFita[0] >= 1.0f)
        faseFita[0] -= 1.0f;
    faseFita[1] += 6.3f * dt;
    if (faseFita[1] >= 1.0f)
        faseFita[1] -= 1.0f;
    const float atrasoFita = (((1.0f + std::sin (DOIS_PI * faseFita[0])) * 0.0018f
                               + std::sin (DOIS_PI * faseFita[1]) * 0.00022f) * vhs + 0.004f) * sampleRate;
    const float lidoE = lerAtraso (fitaE, posFita, atrasoFita);
    const float lidoD = lerAtraso (fitaD, posFita, atrasoFita);
    avancarAnel (posFita, fitaE.size());
    const float uE = compensaFita * std::tanh (ganhoFita * lidoE);
    const float uD = compensaFita * std::tanh (ganhoFita * lidoD);
    fitaFiltro[0] += (uE - fitaFiltro[0]) * cFita;
    fitaFiltro[1] += (fitaFiltro[0] - fitaFiltro[1]) * cFita;
    fitaFiltro[2] += (uD - fitaFiltro[2]) * cFita;
    fitaFiltro[3] += (fitaFiltro[2] - fitaFiltro[3]) * cFita;
    const float chiado = 0.006f * vhs * vhs;
    const float ruidoE = sortearRuido (ruido);
    const float ruidoD = sortearRuido (ruido);

    // 13. Volume into the soft clipper
    esquerda = std::tanh (ganhoVolume * (fitaFiltro[1] + chiado * ruidoE));
    direita = std::tanh (ganhoVolume * (fitaFiltro[3] + chiado * ruidoD));
}

void Quibador::process (float& esquerda, float& direita)
{
    // 1. Group gains glide to their targets; sections mute groups only while the host plays
    const bool toca[5] = { tocaBateria, tocaBaixo, tocaArpejo, tocaMelodia, tocaPad };
    float g[5];
    for (int i = 0; i < 5; ++i)
    {
        const float alvo = toca[i] || ! rodando ? ganhoAlvo[i] : 0.0f;
        ganhoSuave[i] += (alvo - ganhoSuave[i]) * cSuave;
        g[i] = ganhoSuave[i];
    }

    float bumbo = 0.0f, caixa = 0.0f, chimbal = 0.0f;
    tocarBateria (bumbo, caixa, chimbal);

    float baixo = 0.0f, arpejo = 0.0f, melodia = 0.0f, padE = 0.0f, padD = 0.0f;
    tocarVozes (baixo, arpejo, melodia, padE, padD);

    mestre (g, bumbo, caixa, chimbal, baixo, arpejo, melodia, padE, padD, esquerda, direita);
}
} // namespace quibador
