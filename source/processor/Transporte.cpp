#include "Transporte.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// How far the carried position may stray from the bar or beat the host names and still be trusted:
// rounding of the tempo the host sends as a float, never a real jump (about 5 ms at 120 BPM).
constexpr double FOLGA = 0.01;

bool inteiro (double x) { return x == std::floor (x); }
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
        if (host.ppq && std::isfinite (*host.ppq) && ! (host.compasso && inteiro (*host.ppq)))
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

    // Where this block ends, for the next one; a block without a usable position counts as stopped.
    conhecido = conhecido || host.temPosicao;
    ultimo = bloco;
    fim = bloco.tocando ? std::clamp (bloco.ppq + amostras * bloco.tempo / 60.0 / taxa, -LIMITE_PPQ, LIMITE_PPQ)
                        : bloco.ppq;
    if (host.amostras)
        amostrasFim = *host.amostras + amostras;
    else if (amostrasFim && ! host.temPosicao && levarAdiante)
        *amostrasFim += amostras;
    else
        amostrasFim.reset();
    return bloco;
}

double Transporte::posicaoSemPpq (const PosicaoHost& host, double porAmostra) const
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
        const double porCompasso = host.numerador * 4.0 / host.denominador;
        const double inicioCompasso = double (*host.compasso) * porCompasso;
        if (! host.ppq || ! std::isfinite (*host.ppq))
            return dentro (inicioCompasso, inicioCompasso + porCompasso, pelasAmostras, seguido);

        // A whole beat with the bar count: a host that rounds its beat down (counted from the start, or,
        // where that is not inside the bar, from the bar's start). Within the beat as above.
        double batida = *host.ppq;
        if (batida < inicioCompasso || batida >= inicioCompasso + porCompasso)
            batida = batida >= 0.0 && batida < host.numerador ? inicioCompasso + batida : *host.ppq;
        return dentro (batida, batida + 1.0, pelasAmostras, seguido);
    }

    if (pelasAmostras)
        return dentro (-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       pelasAmostras, seguido);
    return host.ppq && std::isfinite (*host.ppq) ? *host.ppq : 0.0;
}

double Transporte::dentro (double de, double ate, std::optional<double> pelasAmostras, bool seguido) const
{
    if (seguido && fim >= de - FOLGA && fim < ate + FOLGA)
        return std::max (fim, de);
    if (pelasAmostras && *pelasAmostras >= de && *pelasAmostras < ate)
        return *pelasAmostras;
    return de;
}
