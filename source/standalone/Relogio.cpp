/*
 * Implements the transport clock. The audio thread turns the requests held in atomics into each
 * block's position. It does this either by counting samples from an anchor, or by taking a JACK or
 * outside position and re-anchoring its own count where that position leaves off. Every block path
 * ends in publicar, whose relaxed stores give the display the last block's state.
 */
#include "Relogio.h"

#include <algorithm>
#include <cmath>

namespace
{
// A zero, negative or non-finite rate would divide by zero or spread NaN into positions, so 48000
// is used instead.
double taxaValida (double taxa) { return std::isfinite (taxa) && taxa > 0.0 ? taxa : 48000.0; }
} // namespace

void Relogio::definirTempo (double bpm)
{
    if (std::isfinite (bpm))
        pedidoTempo.store (std::clamp (bpm, TEMPO_MIN, TEMPO_MAX));
}

Relogio::Posicao Relogio::bloco (int n, double taxa)
{
    taxa = taxaValida (taxa);
    n = std::max (n, 0);
    // Anchor plus the elapsed samples, in quarter notes. For example, 24000 samples at 120 BPM and
    // 48000 Hz add 24000·120/60/48000 = 1.0. taxaAgora is 0 only before the first block.
    const auto ppqAgora = [this] {
        return taxaAgora > 0.0 ? ppqAncora + double (desdeAncora) * tempoAgora / 60.0 / taxaAgora : ppqAncora;
    };

    const uint32_t voltas = pedidosVolta.load();
    const double tempoNovo = pedidoTempo.load();
    // The returns are counted, not flagged, so requests between two blocks act once. A return also
    // wins over a tempo change in the same block, since the anchor goes to 0 anyway.
    if (voltas != voltasVistas)
    {
        voltasVistas = voltas;
        ppqAncora = 0.0;
        desdeAncora = 0;
        amostras = 0;
    }
    else if (tempoNovo != tempoAgora || taxa != taxaAgora)
    {
        // Re-anchors using the old tempo and rate, before they are replaced below, so the position
        // does not jump at the change.
        ppqAncora = ppqAgora();
        desdeAncora = 0;
    }
    tempoAgora = tempoNovo;
    taxaAgora = taxa;
    tocandoAgora = pedidoTocar.load();

    // The position is taken before moving on, so it names the block's first sample; while stopped
    // it stays put.
    const Posicao p { tocandoAgora, ppqAgora(), tempoAgora, amostras };
    if (tocandoAgora)
    {
        desdeAncora += n;
        amostras += n;
    }
    publicar (p);
    return p;
}

double Relogio::ppqJack (const PosicaoJack& jack, double tempoSemBbt, double taxa)
{
    taxa = taxaValida (taxa);
    if (! jack.temBbt)
        return double (jack.quadro) * tempoSemBbt / 60.0 / taxa;

    const double porCompasso = std::isfinite (jack.batidasPorCompasso) && jack.batidasPorCompasso > 0.0f
                                   ? double (jack.batidasPorCompasso)
                                   : 4.0;
    const double tipo = std::isfinite (jack.tipoBatida) && jack.tipoBatida > 0.0f ? double (jack.tipoBatida) : 4.0;
    const double tiques = std::isfinite (jack.tiquesPorBatida) && jack.tiquesPorBatida > 0.0
                              ? double (jack.tique) / jack.tiquesPorBatida
                              : 0.0;
    const double batidas = double (jack.compasso - 1) * porCompasso + double (jack.batida - 1) + tiques;
    // Beats become quarter notes by 4/tipo. For example, bar 3, beat 2, tick 960 of 1920 in 6/8
    // gives 2·6+1+0.5 = 13.5 eighths, which is 6.75 quarters.
    return batidas * 4.0 / tipo;
}

Relogio::Posicao Relogio::blocoJack (const PosicaoJack& jack, int n, double taxa)
{
    taxa = taxaValida (taxa);
    n = std::max (n, 0);
    const double nosso = pedidoTempo.load();
    Posicao p;
    p.tocando = jack.rodando;
    p.tempo = jack.temBbt && std::isfinite (jack.bpm) && jack.bpm > 0.0 ? jack.bpm : nosso;
    p.ppq = ppqJack (jack, nosso, taxa);
    p.amostras = jack.quadro;

    // Our own transport stands where JACK's block ends, stopped or playing as JACK is.
    voltasVistas = pedidosVolta.load();
    pedidoTocar.store (jack.rodando);
    tocandoAgora = jack.rodando;
    tempoAgora = nosso;
    taxaAgora = taxa;
    // Anchors at the block's end at JACK's tempo, so that the next own block goes on from there.
    ppqAncora = jack.rodando ? p.ppq + double (n) * p.tempo / 60.0 / taxa : p.ppq;
    desdeAncora = 0;
    amostras = jack.rodando ? jack.quadro + n : jack.quadro;
    publicar (p);
    return p;
}

Relogio::Posicao Relogio::blocoExterno (bool tocando, double ppq, double tempo, int n, double taxa)
{
    taxa = taxaValida (taxa);
    n = std::max (n, 0);
    Posicao p;
    p.tocando = tocando;
    p.tempo = std::isfinite (tempo) && tempo > 0.0 ? std::clamp (tempo, TEMPO_MIN, TEMPO_MAX) : pedidoTempo.load();
    p.ppq = std::isfinite (ppq) ? ppq : 0.0; // before 0 is pre-roll: the band waits for the clock's first beat
    // The sample count is our own; the outside clock gives none.
    p.amostras = amostras;

    voltasVistas = pedidosVolta.load();
    pedidoTocar.store (tocando);
    tocandoAgora = tocando;
    tempoAgora = pedidoTempo.load();
    taxaAgora = taxa;
    ppqAncora = tocando ? p.ppq + double (n) * p.tempo / 60.0 / taxa : p.ppq;
    desdeAncora = 0;
    if (tocando)
        amostras += n;
    publicar (p);
    return p;
}

void Relogio::publicar (const Posicao& p)
{
    publicadoTocando.store (p.tocando, std::memory_order_relaxed);
    publicadoPpq.store (p.ppq, std::memory_order_relaxed);
    publicadoTempo.store (p.tempo, std::memory_order_relaxed);
}

std::string compassoBatida (double ppq)
{
    // The clamp keeps floor inside int64 range and counts negative positions as bar 1.
    const double q = std::isfinite (ppq) ? std::clamp (ppq, 0.0, 1.0e12) : 0.0;
    const auto compasso = int64_t (std::floor (q / 4.0));
    // For example, 17.5 gives bar 4 and beat floor(1.5) = 1, so "5.2".
    const auto batida = std::min (int (std::floor (q - double (compasso) * 4.0)), 3);
    return std::to_string (compasso + 1) + "." + std::to_string (batida + 1);
}
