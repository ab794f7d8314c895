#include "Gravacao.h"
#include "PluginFixture.h"

#include <algorithm>

using namespace quibador;

namespace
{
struct Organizado
{
    Evento evento;
    Step passo;
};
} // namespace

class Organizer : public PluginFixture
{
protected:
    void SetUp() override
    {
        processador.definirSaidaMidi (true);
        bloco(); // parameters (key "A", "Menor", "Tempos fortes") into the engine
        eventos();
    }

    // What the plug-in plays from here on.
    Gravacao gravacao;

    // The note events among the queued ones.
    std::vector<Evento> notas()
    {
        std::vector<Evento> r;
        for (const auto& e : eventos())
            if (e.tipo == EVENTO_NOTA)
                r.push_back (e);
        return r;
    }

    Evento organizar (int nota, bool tocando, double ppq)
    {
        processador.organizar (nota, tocando, ppq);
        const auto e = eventos();
        EXPECT_EQ (e.size(), 1u);
        return e.empty() ? Evento {} : e.back();
    }

    Step passo (int i) { return processador.passos[i].load(); }
};

TEST_F (Organizer, SnapsToTheScaleUpperNoteWinsTies)
{
    // Host stopped: the key sounds at once on the melody's channel, snapped to the scale, and holds.
    const int canal = CANAIS_PARTES[PARTE_MELODIA];
    struct Caso
    {
        int nota, esperado;
    };
    for (const auto& c : { Caso { 70, 71 }, Caso { 68, 69 }, Caso { 69, 69 }, Caso { 61, 62 }, Caso { 0, 33 }, Caso { 127, 117 } })
    {
        const auto antes = gravacao.amostras();
        gravacao.tocar (host, 24 * BLOCO, BLOCO, notaOn (c.nota, 10));
        const auto e = eventos();
        ASSERT_EQ (e.size(), 1u);
        EXPECT_EQ (e[0].tipo, EVENTO_NOTA);
        EXPECT_EQ (e[0].a, c.nota);
        EXPECT_EQ (e[0].b, c.esperado) << "note " << c.nota;
        EXPECT_EQ (e[0].c, -1);
        const auto melodia = gravacao.daParte (PARTE_MELODIA, antes);
        ASSERT_FALSE (melodia.empty()) << "note " << c.nota;
        EXPECT_EQ (melodia.back(), (NotaSaida { antes + 10, canal, c.esperado, true })) << "note " << c.nota << ": at once, still held";
        EXPECT_EQ (soando (gravacao.notas), (std::set<std::pair<int, int>> { { canal, c.esperado } })) << "note " << c.nota << ": the one note sounding";
    }

    // Held with no end of its own: the host starting between two melody steps does not end it.
    auto antes = gravacao.amostras();
    host.ppq = 0.6;
    host.tocando = true;
    gravacao.tocar (host, 8 * BLOCO);
    EXPECT_TRUE (gravacao.daParte (PARTE_MELODIA, antes).empty());

    // Let go, it ends.
    antes = gravacao.amostras();
    gravacao.tocar (host, BLOCO, BLOCO, notaOff (127, 5));
    EXPECT_EQ (gravacao.daParte (PARTE_MELODIA, antes), (std::vector<NotaSaida> { { antes + 5, canal, 117, false } }));
}

TEST_F (Organizer, RecordingOnTimeSoundsAtOnceAndAheadWaitsForTheStep)
{
    // A melody of rests, so that only what is recorded sounds; 120 BPM, a quarter is 24000 samples.
    const Step pausas[NUM_PASSOS] {};
    processador.escreverPassos (pausas);
    const int antes = processador.contMelodia.load();
    host.tocando = true;

    // 3.74 quarters: eighth 7.48 rounds to 7, the note came after its step: it sounds at once, for 0.4
    // quarter.
    host.ppq = 3.74;
    gravacao.tocar (host, 24 * BLOCO, BLOCO, notaOn (70));
    auto e = notas();
    ASSERT_EQ (e.size(), 1u);
    EXPECT_EQ (e[0].b, 71);
    EXPECT_EQ (e[0].c, 7);
    EXPECT_EQ (passo (7), (Step { 1, 1, 0, 0 }));
    auto melodia = gravacao.daParte (PARTE_MELODIA);
    ASSERT_EQ (melodia.size(), 2u);
    EXPECT_EQ (melodia[0], (NotaSaida { 0, CANAIS_PARTES[PARTE_MELODIA], 71, true }));
    EXPECT_EQ (melodia[1].nota, 71);
    EXPECT_FALSE (melodia[1].liga);
    EXPECT_NEAR (double (melodia[1].amostra), 0.4 * 24000.0, 1.0);
    EXPECT_EQ (processador.contMelodia.load(), antes + 1);
    EXPECT_EQ (processador.passoGravado.load(), 7);
    EXPECT_EQ (processador.contGravado.load(), 1);
    const auto agora = soando (gravacao.notas);
    EXPECT_TRUE (std::none_of (agora.begin(), agora.end(), [] (const auto& n) { return n.first == CANAIS_PARTES[PARTE_MELODIA]; }))
        << "recorded notes end by themselves";

    // Back to 3.76: eighth 7.52 rounds to 8, ahead of its step; even step, so the magnet pulls it onto
    // the chord. Nothing sounds before the step (4.0, 5760 samples later); there the engine plays it.
    host.ppq = 3.76;
    const auto inicio = gravacao.amostras();
    gravacao.tocar (host, BLOCO, BLOCO, notaOn (70));
    e = notas();
    ASSERT_EQ (e.size(), 1u);
    EXPECT_EQ (e[0].c, 8);
    EXPECT_EQ (e[0].b, 69);
    EXPECT_EQ (passo (8), (Step { 1, 1, 0, 0 })) << "the step keeps the unmagnetised degree";
    EXPECT_TRUE (gravacao.daParte (PARTE_MELODIA, inicio).empty()) << "nothing sounds before the step";
    EXPECT_EQ (processador.contMelodia.load(), antes + 1);
    EXPECT_EQ (processador.contGravado.load(), 2);
    gravacao.tocar (host, 12 * BLOCO);
    melodia = gravacao.ligadas (PARTE_MELODIA, inicio);
    ASSERT_EQ (melodia.size(), 1u);
    EXPECT_EQ (melodia[0].amostra - inicio, 5760) << "on its step";
    EXPECT_EQ (melodia[0].nota, 69);
}

TEST_F (Organizer, StepIndexWrapsEveryTwoBarsAndBeforeZero)
{
    struct Caso
    {
        double ppq;
        int passo;
    };
    for (const auto& c : { Caso { 35.0, 6 }, Caso { 0.0, 0 }, Caso { 7.9, 0 }, Caso { -0.5, 15 }, Caso { -0.2, 0 }, Caso { 1e12, 0 } })
        EXPECT_EQ (organizar (69, true, c.ppq).c, c.passo) << c.ppq;
}

TEST_F (Organizer, ExtremeNotesAreFoldedIntoTheStepRange)
{
    parametro (P_KEY, 0.0f); // C: root 60
    bloco();
    eventos();
    organizar (127, true, 0.5);
    EXPECT_EQ (passo (1), (Step { 1, 14, 1, 0 })) << "degree 28 stored as 14 + one octave";
    organizar (0, true, 1.5);
    EXPECT_EQ (passo (3), (Step { 1, -7, -1, 0 })) << "degree -21 stored as -7 - one octave";
    organizar (55, true, 2.5);
    EXPECT_EQ (passo (5), (Step { 1, -3, 0, 0 }));
}

TEST_F (Organizer, MagnetModeDecidesWhichStepsArePulled)
{
    // Note 71 (degree 1) over chord 0: pulled to 69 when the magnet applies.
    struct Caso
    {
        float ima;
        double ppq;
        int altura;
    };
    const Caso casos[] = {
        { 0.0f, 4.0, 71 },
        { 0.0f, 3.5, 71 },
        { 0.5f, 4.0, 69 },
        { 0.5f, 3.5, 71 },
        { 1.0f, 4.0, 69 },
        { 1.0f, 3.5, 69 },
    };
    for (const auto& c : casos)
    {
        parametro (P_IMA, c.ima);
        bloco();
        eventos();
        EXPECT_EQ (organizar (71, true, c.ppq).b, c.altura) << "ima " << c.ima << " at " << c.ppq;
    }
}

TEST_F (Organizer, RecordingNeedsBothTheSwitchAndAPlayingHost)
{
    processador.gravar = false;
    EXPECT_EQ (organizar (69, true, 1.0).c, -1);
    processador.gravar = true;
    EXPECT_EQ (organizar (69, false, 1.0).c, -1);
    EXPECT_EQ (processador.contGravado.load(), 0);
}
