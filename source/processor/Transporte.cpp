#include "Transporte.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// How far the carried position may stray from the bar or beat the host names and still be trusted:
// rounding of the tempo the host sends as a float, never a real jump (about 5 ms at 120 BPM).
constexpr double FOLGA = 0.01;
// Rounding in a position carried on block by block (a few samples at most).
constexpr double ARREDONDAMENTO = 1.0e-4;
} // namespace

Transporte::Bloco Transporte::ler (const PosicaoHost& host, int amostras, double taxa, bool levarAdiante)
{
    Bloco bloco;
    if (host.temPosicao)
    {
        bloco.tocando = host.tocando;
        if (host.bpm && std::isfinite (*host.bpm) && *host.bpm >= 0.0)
            bloco.tempo = std::min (*host.bpm, 1.0e6);
        const double porAmostra = bloco.tempo / 60.0 / taxa;
        if (host.ppq && std::isfinite (*host.ppq) && ! host.compasso)
            bloco.ppq = *host.ppq;
        else
            bloco.ppq = posicaoSemPpq (host, porAmostra);
        bloco.ppq = std::clamp (bloco.ppq, -LIMITE_PPQ, LIMITE_PPQ);
    }
    else if (levarAdiante && conhecido)
    {
        bloco = ultimo;
        bloco.ppq = fim;
    }

    // Where this block ends, for the next one; a block without a usable position counts as stopped. A
    // position carried on is counted from the last one the host gave, by the samples since then (never
    // summed block by block, so that a day of carried blocks does not drift off the samples).
    if (host.temPosicao || ! bloco.tocando)
    {
        ancora = bloco.ppq;
        desdeAncora = 0;
    }
    desdeAncora += amostras;
    conhecido = conhecido || host.temPosicao;
    ultimo = bloco;
    fim = bloco.tocando ? std::clamp (ancora + double (desdeAncora) * bloco.tempo / 60.0 / taxa, -LIMITE_PPQ, LIMITE_PPQ)
                        : bloco.ppq;
    if (host.amostras)
        amostrasFim = *host.amostras + amostras;
    else if (amostrasFim && ! host.temPosicao && levarAdiante)
        *amostrasFim += amostras;
    else
        amostrasFim.reset();
    return bloco;
}

double Transporte::posicaoSemPpq (const PosicaoHost& host, double porAmostra)
{
    // The host went on from where the last block ended: playing then and now, and its sample timeline
    // (where it has one) did not jump.
    const bool seguido = conhecido && ultimo.tocando && host.tocando
                         && ! (host.amostras && amostrasFim && *host.amostras != *amostrasFim);
    std::optional<double> pelasAmostras;
    if (host.amostras)
        pelasAmostras = double (*host.amostras) * porAmostra;

    if (host.compasso && host.numerador > 0 && host.denominador > 0)
    {
        if (! host.ppq || ! std::isfinite (*host.ppq))
        {
            const double porCompasso = host.numerador * 4.0 / host.denominador;
            const double inicioCompasso = double (*host.compasso) * porCompasso;
            return dentro (inicioCompasso, inicioCompasso + porCompasso, pelasAmostras, seguido);
        }
        return comCompasso (host, pelasAmostras, seguido);
    }

    if (pelasAmostras)
        return dentro (-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       pelasAmostras, seguido);
    return host.ppq && std::isfinite (*host.ppq) ? *host.ppq : 0.0;
}

double Transporte::comCompasso (const PosicaoHost& host, std::optional<double> pelasAmostras, bool seguido)
{
    const double batida = *host.ppq;
    const double porBatida = 4.0 / host.denominador; // quarter notes in one of the bar's beats
    const double porCompasso = host.numerador * porBatida;
    const double inicio = double (*host.compasso) * porCompasso;
    const bool inteira = batida == std::floor (batida);

    // The beat read in each way of counting; only a reading inside the bar the host names can be right.
    // Readings that land on the same place are one (a bar-0 beat counted from 0 or from the start).
    struct Leitura
    {
        double ppq, largura; // the beat's place and length (0 for a fractional beat: the place itself)
        unsigned formas;     // the ways of counting that give it, a bit per Contagem
    };
    Leitura leituras[3];
    int n = 0;
    const auto propor = [&] (Contagem forma, double ppq, double largura) {
        if (! (ppq >= inicio && ppq < inicio + porCompasso))
            return;
        for (int i = 0; i < n; ++i)
            if (leituras[i].ppq == ppq)
            {
                leituras[i].formas |= 1u << int (forma);
                return;
            }
        leituras[n++] = { ppq, inteira ? largura : 0.0, 1u << int (forma) };
    };
    propor (Contagem::DoInicio, batida, 1.0);
    propor (Contagem::NoCompassoDeZero, inicio + batida * porBatida, porBatida);
    propor (Contagem::NoCompassoDeUm, inicio + (batida - 1.0) * porBatida, porBatida);
    if (n == 0) // the beat and the bar disagree whichever way they are read: the beat, as LV2 means it
        return inteira ? dentro (batida, batida + 1.0, pelasAmostras, seguido) : batida;

    // The reading whose beat holds `x`, else the nearest within the slack. A beat's span starts a hair
    // early: a carried position a rounding short of the beat the host names belongs to that beat.
    const auto perto = [&] (double x) -> int {
        int melhor = -1;
        double menor = FOLGA;
        for (int i = 0; i < n; ++i)
        {
            const double de = leituras[i].ppq - ARREDONDAMENTO, ate = de + leituras[i].largura;
            if (x >= de && x < ate)
                return i;
            const double d = x < de ? de - x : x - ate;
            if (d <= menor)
            {
                melhor = i;
                menor = d;
            }
        }
        return melhor;
    };
    // Where the last block ended decides, unless that was itself a guess; else the way of counting that
    // was last confirmed; else the sample timeline (which a tempo map leads astray); else, carrying a guess
    // on, where the last block ended; else a guess: the first reading (from the start, then within the bar
    // from 0), until a source confirms or corrects it.
    int escolha = seguido && ! palpite ? perto (fim) : -1;
    bool confirmada = escolha >= 0;
    for (int i = 0; escolha < 0 && contagem && i < n; ++i)
        if ((leituras[i].formas & (1u << int (*contagem))) != 0)
            escolha = i;
    if (escolha < 0 && pelasAmostras)
    {
        escolha = perto (*pelasAmostras);
        confirmada = escolha >= 0;
    }
    if (escolha < 0 && seguido)
        escolha = perto (fim);
    palpite = escolha < 0 || (palpite && ! confirmada && ! contagem);
    if (escolha < 0)
        escolha = 0;
    if (confirmada)
        for (int forma = 0; forma < 3; ++forma) // confirmed where one way of counting alone gives it
            if (leituras[escolha].formas == 1u << forma)
                contagem = Contagem (forma);
    const auto& l = leituras[escolha];
    return l.largura > 0.0 ? dentro (l.ppq, l.ppq + l.largura, pelasAmostras, seguido) : l.ppq;
}

double Transporte::dentro (double de, double ate, std::optional<double> pelasAmostras, bool seguido) const
{
    // Where the last block ended, inside the span; else the sample timeline, inside it; else where the
    // last block ended within a rounding of the span's edges; else the span's start.
    if (seguido && fim >= de && fim < ate)
        return fim;
    if (pelasAmostras && *pelasAmostras >= de && *pelasAmostras < ate)
        return *pelasAmostras;
    if (seguido && fim >= de - FOLGA && fim < ate + FOLGA)
        return std::max (fim, de);
    return de;
}
