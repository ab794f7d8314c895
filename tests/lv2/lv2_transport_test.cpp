// LV2 hosts send the transport in their own ways. For each way, and for each kind of timeline (tempo
// changes, loop jumps, locating while rolling, a pre-roll before bar 1), the built LV2 bundle must play
// exactly what it plays when it is given the quarter-note position on every block, as VST3 hosts do.
#include "HospedeLv2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double TAXA = 48000.0;
constexpr int BLOCO = 512;

enum class Estilo
{
    Referencia,       // the quarter-note position on every block: what a VST3 host gives
    Ardour,           // every block: frame, speed, bar, barBeat, time signature, tempo; no time:beat
    BatidaInteira,    // every block, as Ardour, plus time:beat rounded down to a whole beat
    BatidaNoCompasso, // every block, as Ardour, plus time:beat as the whole beat within the bar
    SoMudancas,       // everything, time:beat exact, but only when the transport changes (jalv)
    BatidaDeUm,       // frame, speed, bar, the whole beat within the bar counted from 1 in time:beat, barBeat,
                      // time signature, tempo; only when the beat or the transport changes (Qtractor)
};

// A host's transport: its position on a timeline of samples, read in quarter notes through a tempo map.
class Linha
{
public:
    Linha (HospedeLv2& h, Estilo e) : host (h), estilo (e) {}

    void iniciar() { tocando = mudou = true; }
    void parar()
    {
        tocando = false;
        mudou = true;
    }
    void localizar (double ppq)
    {
        quadro = quadroDe (ppq);
        mudou = true;
    }
    // A new tempo from the current position on.
    void tempo (double bpm)
    {
        mapa.push_back ({ ppqDe (quadro), quadro, bpm });
        mudou = true;
    }
    // Plays the range [de, ate) over and over, the block split at its end (as a DAW does).
    void laco (double de, double ate)
    {
        lacoDe = de;
        lacoAte = ate;
    }

    void rolar (double segundos)
    {
        for (auto falta = int64_t (segundos * TAXA); falta > 0;)
        {
            int n = int (std::min<int64_t> (BLOCO, falta));
            if (tocando && lacoAte > lacoDe)
                n = int (std::max<int64_t> (1, std::min<int64_t> (n, quadroDe (lacoAte) - quadro)));
            enviar();
            host.rodar (n);
            falta -= n;
            if (tocando)
                quadro += n;
            if (tocando && lacoAte > lacoDe && quadro >= quadroDe (lacoAte))
                localizar (lacoDe);
        }
    }

private:
    struct Trecho
    {
        double ppq;
        int64_t quadro;
        double bpm;
    };

    const Trecho& trechoDe (double ppq) const
    {
        size_t i = 0;
        while (i + 1 < mapa.size() && mapa[i + 1].ppq <= ppq)
            ++i;
        return mapa[i];
    }
    int64_t quadroDe (double ppq) const
    {
        const auto& t = trechoDe (ppq);
        return t.quadro + int64_t (std::llround ((ppq - t.ppq) * 60.0 / t.bpm * TAXA));
    }
    double ppqDe (int64_t q) const
    {
        size_t i = 0;
        while (i + 1 < mapa.size() && mapa[i + 1].quadro <= q)
            ++i;
        return mapa[i].ppq + double (q - mapa[i].quadro) * mapa[i].bpm / 60.0 / TAXA;
    }

    void enviar()
    {
        const double ppq = ppqDe (quadro);
        const auto batidaInteira = int64_t (std::floor (ppq));
        const bool novaBatida = batidaInteira != ultimaBatida;
        ultimaBatida = batidaInteira;
        const bool sempre = estilo != Estilo::SoMudancas && estilo != Estilo::BatidaDeUm;
        if (! sempre && ! mudou && ! (estilo == Estilo::BatidaDeUm && novaBatida))
            return;
        mudou = false;
        HospedeLv2::Posicao p;
        p.velocidade = tocando ? 1.0f : 0.0f;
        p.bpm = float (trechoDe (ppq).bpm);
        if (estilo == Estilo::Referencia)
        {
            p.batida = ppq;
            host.posicao (p);
            return;
        }
        const double compasso = std::floor (ppq / 4.0);
        p.quadro = quadro;
        p.compasso = int64_t (compasso);
        p.batidaNoCompasso = float (ppq - 4.0 * compasso);
        if (estilo == Estilo::BatidaInteira)
            p.batida = std::floor (ppq);
        else if (estilo == Estilo::BatidaNoCompasso)
            p.batida = std::floor (*p.batidaNoCompasso);
        else if (estilo == Estilo::SoMudancas)
            p.batida = ppq;
        else if (estilo == Estilo::BatidaDeUm)
            p.batida = std::floor (*p.batidaNoCompasso) + 1.0;
        host.posicao (p);
    }

    HospedeLv2& host;
    Estilo estilo;
    std::vector<Trecho> mapa { { 0.0, 0, 120.0 } };
    int64_t quadro = 0, ultimaBatida = std::numeric_limits<int64_t>::min();
    bool tocando = false, mudou = true;
    double lacoDe = 0.0, lacoAte = 0.0;
};

struct Roteiro
{
    const char* nome;
    std::function<void (Linha&)> tocar;
};

const Roteiro ROTEIROS[] = {
    { "Straight", [] (Linha& l) {
         l.iniciar();
         l.rolar (17.0); // 8 bars and a half at 120 BPM: into the second section
     } },
    { "TempoChanges", [] (Linha& l) {
         l.localizar (28.0);
         l.iniciar();
         l.rolar (4.3);
         l.tempo (90.0);
         l.rolar (5.0);
         l.tempo (150.0);
         l.rolar (4.0);
     } },
    { "LoopJumps", [] (Linha& l) {
         l.laco (8.0, 16.0); // bars 3 and 4, over and over
         l.localizar (5.0);
         l.iniciar();
         l.rolar (14.0);
     } },
    { "LocateWhileRolling", [] (Linha& l) {
         l.iniciar();
         l.rolar (3.0);
         l.localizar (37.3);
         l.rolar (3.0);
         l.localizar (81.0); // on a whole beat
         l.rolar (2.5);
         l.localizar (8.5); // back
         l.rolar (2.5);
         l.parar();
         l.rolar (1.0);
         l.localizar (95.75);
         l.iniciar();
         l.rolar (3.0);
     } },
    { "PreRollBeforeBarOne", [] (Linha& l) {
         l.localizar (-6.0); // a bar and a half early
         l.iniciar();
         l.rolar (7.0);
     } },
};

const char* nomeDoEstilo (Estilo e)
{
    switch (e)
    {
        case Estilo::Referencia: return "Reference";
        case Estilo::Ardour: return "EveryBlockWithoutBeat";
        case Estilo::BatidaInteira: return "EveryBlockWholeBeat";
        case Estilo::BatidaNoCompasso: return "EveryBlockWholeBeatInBar";
        case Estilo::SoMudancas: return "OnlyOnChanges";
        case Estilo::BatidaDeUm: return "OnBeatChangesBeatInBarFromOne";
    }
    return "";
}

std::vector<float> tocar (Estilo estilo, const Roteiro& roteiro)
{
    HospedeLv2 host (QUIBADOR_LV2_BUNDLE, QUIBADOR_LV2URI, TAXA, BLOCO);
    EXPECT_TRUE (host.carregado()) << host.erro();
    if (! host.carregado())
        return {};
    host.parametro ("arranjo", 1.0f); // the 32-bar song: sections follow the bars
    Linha linha (host, estilo);
    roteiro.tocar (linha);
    return host.esquerda;
}

class Lv2Transport : public testing::TestWithParam<std::tuple<Estilo, int>>
{
};
} // namespace

TEST_P (Lv2Transport, PlaysAsWithTheQuarterNotePositionOnEveryBlock)
{
    const auto [estilo, indice] = GetParam();
    const auto& roteiro = ROTEIROS[indice];
    const auto referencia = tocar (Estilo::Referencia, roteiro);
    const auto saida = tocar (estilo, roteiro);
    ASSERT_EQ (saida.size(), referencia.size());

    double energia = 0.0;
    float maior = 0.0f;
    size_t onde = 0;
    for (size_t i = 0; i < saida.size(); ++i)
    {
        energia += double (referencia[i]) * referencia[i];
        if (std::abs (saida[i] - referencia[i]) > maior)
        {
            maior = std::abs (saida[i] - referencia[i]);
            onde = i;
        }
    }
    EXPECT_GT (std::sqrt (energia / double (referencia.size())), 0.02) << "the reference plays";
    EXPECT_LT (maior, 1e-4f) << "largest difference at " << double (onde) / TAXA << " s";
}

INSTANTIATE_TEST_SUITE_P (
    HostCases, Lv2Transport,
    testing::Combine (testing::Values (Estilo::Ardour, Estilo::BatidaInteira, Estilo::BatidaNoCompasso, Estilo::SoMudancas,
                                       Estilo::BatidaDeUm),
                      testing::Range (0, int (std::size (ROTEIROS)))),
    [] (const auto& caso) {
        return std::string (nomeDoEstilo (std::get<0> (caso.param))) + "_" + ROTEIROS[std::get<1> (caso.param)].nome;
    });
