#include "PluginFixture.h"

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
        bloco(); // parameters (key "A", "Menor", "Tempos fortes") into the engine
        eventos();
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
    struct Caso
    {
        int nota, esperado;
    };
    for (const auto& c : { Caso { 70, 71 }, Caso { 68, 69 }, Caso { 69, 69 }, Caso { 61, 62 }, Caso { 0, 33 }, Caso { 127, 117 } })
    {
        const auto e = organizar (c.nota, false, 0.0);
        EXPECT_EQ (e.tipo, EVENTO_NOTA);
        EXPECT_EQ (e.a, c.nota);
        EXPECT_EQ (e.b, c.esperado) << "note " << c.nota;
        EXPECT_EQ (e.c, -1);
        EXPECT_EQ (processador.motor.vozMelodia.nota, float (c.esperado));
        EXPECT_EQ (processador.motor.vozMelodia.alvo, float (c.esperado));
        EXPECT_EQ (processador.motor.vozMelodia.fim, -1.0);
        EXPECT_EQ (processador.notaSegurada, c.nota);
    }
}

TEST_F (Organizer, RecordingOnTimeSoundsAtOnceAndAheadWaitsForTheStep)
{
    const int antes = processador.motor.contMelodia;

    // 3.74 quarters: eighth 7.48 rounds to 7, the note came after its step
    auto e = organizar (70, true, 3.74);
    EXPECT_EQ (e.b, 71);
    EXPECT_EQ (e.c, 7);
    EXPECT_EQ (passo (7), (Step { 1, 1, 0, 0 }));
    EXPECT_EQ (processador.motor.passos[7], (Step { 1, 1, 0, 0 }));
    EXPECT_TRUE (processador.motor.vozMelodia.gate);
    EXPECT_EQ (processador.motor.vozMelodia.nota, 71.0f);
    EXPECT_DOUBLE_EQ (processador.motor.vozMelodia.fim, 4.14);
    EXPECT_EQ (processador.motor.contMelodia, antes + 1);
    EXPECT_EQ (processador.passoGravado.load(), 7);
    EXPECT_EQ (processador.contGravado.load(), 1);
    EXPECT_EQ (processador.notaSegurada, -1) << "recorded notes end by themselves";

    // 3.76: eighth 7.52 rounds to 8, ahead of its step; even step, so the magnet pulls it onto the chord
    processador.motor.vozMelodia.gate = false;
    e = organizar (70, true, 3.76);
    EXPECT_EQ (e.c, 8);
    EXPECT_EQ (e.b, 69);
    EXPECT_EQ (passo (8), (Step { 1, 1, 0, 0 })) << "the step keeps the unmagnetised degree";
    EXPECT_FALSE (processador.motor.vozMelodia.gate) << "nothing sounds before the step";
    EXPECT_EQ (processador.motor.contMelodia, antes + 1);
    EXPECT_EQ (processador.contGravado.load(), 2);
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
