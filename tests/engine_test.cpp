#include "engine/Quibador.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quibador;

TEST (EngineState, GroupGainsFollowTheLevelsInDecibels)
{
    Quibador m;
    m.prepare (48000.0);
    m.bateria = 0.0049f;
    m.baixo = 0.005f;
    m.arpejo = 0.7f;
    m.melodia = 1.0f;
    m.pad = 0.0f;
    m.derivar();
    EXPECT_EQ (m.ganhoAlvo[0], 0.0f);
    EXPECT_FLOAT_EQ (m.ganhoAlvo[1], std::pow (10.0f, -27.8f / 20.0f));
    EXPECT_FLOAT_EQ (m.ganhoAlvo[2], 1.0f);
    EXPECT_NEAR (m.ganhoAlvo[3], std::pow (10.0f, 12.0f / 20.0f), 1e-5f);
    EXPECT_EQ (m.ganhoAlvo[4], 0.0f);
}

TEST (EngineState, PrepareSizesTheDelayLinesForTheRate)
{
    struct Caso
    {
        double taxa;
        size_t eco, captura, fita;
    };
    const Caso casos[] = { { 44100.0, 88208, 44108, 890 }, { 48000.0, 96008, 48008, 968 }, { 96000.0, 192008, 96008, 1928 } };
    for (const auto& c : casos)
    {
        Quibador m;
        m.prepare (c.taxa);
        EXPECT_EQ (m.ecoE.size(), c.eco) << c.taxa;
        EXPECT_EQ (m.ecoD.size(), c.eco) << c.taxa;
        EXPECT_EQ (m.capturaE.size(), c.captura) << c.taxa;
        EXPECT_EQ (m.capturaD.size(), c.captura) << c.taxa;
        EXPECT_EQ (m.fitaE.size(), c.fita) << c.taxa;
        EXPECT_EQ (m.fitaD.size(), c.fita) << c.taxa;
        EXPECT_EQ (m.sala.linhas[0].size(), size_t (int (c.taxa * 0.0431) + 1));
        EXPECT_FLOAT_EQ (m.sampleRate, float (c.taxa));
        EXPECT_FLOAT_EQ (m.cSuave, 1.0f - std::exp (-1.0f / (float (c.taxa) * 0.03f)));
    }
}

TEST (EngineState, PrepareKeepsInputsAndMelodyAndResetsTheRest)
{
    Quibador m;
    m.prepare (48000.0);
    m.volume = 0.33f;
    m.key = 0.5f;
    m.arranjo = 1.0f;
    m.passos[3] = Step { 1, -2, 1, 1 };
    m.bpm = 77.0f;
    m.ruido = 5;
    m.contBumbo = 12;
    m.compasso = 7;
    m.vozesPad[2].fase[1] = 0.0f;
    m.ecoE[10] = 0.5f;
    m.sala.linhas[3][5] = 0.25f;

    m.prepare (44100.0);
    EXPECT_EQ (m.volume, 0.33f);
    EXPECT_EQ (m.key, 0.5f);
    EXPECT_EQ (m.arranjo, 1.0f);
    EXPECT_EQ (m.passos[3], (Step { 1, -2, 1, 1 }));
    EXPECT_EQ (m.bpm, 120.0f);
    EXPECT_EQ (m.ruido, 1313u);
    EXPECT_EQ (m.contBumbo, 0);
    EXPECT_EQ (m.compasso, -1);
    EXPECT_EQ (m.proximoPasso, -1);
    EXPECT_FLOAT_EQ (m.vozesPad[0].fase[0], 0.549031f);
    EXPECT_FLOAT_EQ (m.vozesPad[2].fase[1], 0.603826f);
    EXPECT_FLOAT_EQ (m.vozesPad[3].fase[2], 0.283252f);
    EXPECT_EQ (m.ecoE[10], 0.0f);
    EXPECT_EQ (m.sala.linhas[3][5], 0.0f);
    EXPECT_EQ (m.sampleRate, 44100.0f);
}

TEST (EngineState, DerivedValuesAtTheEndsOfTheirControls)
{
    Quibador m;
    m.prepare (48000.0);

    m.glitch = 0.0f;
    m.pegada = 0.0f;
    m.derivar();
    EXPECT_FLOAT_EQ (m.niveisCrush, 4096.0f);
    EXPECT_EQ (m.fatorRetencao, 1);
    EXPECT_EQ (m.misturaCrush, 0.0f);
    EXPECT_FLOAT_EQ (m.duracaoBaixo, 0.1f);
    EXPECT_FLOAT_EQ (m.duracaoArpejo, 0.08f);
    EXPECT_FLOAT_EQ (m.duracaoMelodia, 0.25f);

    m.glitch = 1.0f;
    m.pegada = 1.0f;
    m.derivar();
    EXPECT_FLOAT_EQ (m.niveisCrush, 8.0f);
    EXPECT_EQ (m.fatorRetencao, 10);
    EXPECT_EQ (m.misturaCrush, 1.0f);
    EXPECT_FLOAT_EQ (m.duracaoBaixo, 1.0f);
    EXPECT_FLOAT_EQ (m.duracaoArpejo, 1.0f);
    EXPECT_FLOAT_EQ (m.duracaoMelodia, 0.95f);
    EXPECT_FLOAT_EQ (m.cEnvFiltroBaixo, m.coeficiente (1.6f));

    m.volume = 0.7f;
    m.espaco = 1.0f;
    m.eco = 1.0f;
    m.detune = 0.0f;
    m.vhs = 1.0f;
    m.derivar();
    EXPECT_FLOAT_EQ (m.ganhoVolume, 1.0f);
    EXPECT_FLOAT_EQ (m.tempoSala, 7.0f);
    EXPECT_FLOAT_EQ (m.ganhoSeco, 0.55f * 0.6f);
    EXPECT_EQ (m.razaoDetune60, 1.0f);
    EXPECT_NEAR (m.cFita, 1.0f - std::exp (-2.0f * 3.14159265f * 3060.0f / 48000.0f), 1e-6f);
}

TEST (Space, LineGainsFollowTheDecayTime)
{
    Espaco e;
    e.prepare (48000.0f);
    float l, r;
    e.tick (0.0f, 0.5f, l, r);
    EXPECT_NEAR (e.ganhoLinha[0], std::pow (10.0f, -3.0f * 2069.0f / 24000.0f), 1e-6f);
    EXPECT_NEAR (e.ganhoLinha[0], 0.551f, 0.001f);
    e.tick (0.0f, 7.0f, l, r);
    EXPECT_NEAR (e.ganhoLinha[7], 0.9084f, 0.0001f);
    e.ganhoLinha[7] = 2.0f;
    e.tick (0.0f, 7.0f, l, r);
    EXPECT_EQ (e.ganhoLinha[7], 2.0f) << "the same decay time does not recompute the gains";
    e.tick (0.0f, std::nextafter (7.0f, 8.0f), l, r);
    EXPECT_LT (e.ganhoLinha[7], 1.0f) << "any other decay time does";
}

TEST (Space, AnImpulseArrivesOneShortestLineLater)
{
    Espaco e;
    e.prepare (48000.0f);
    ASSERT_EQ (e.linhas[0].size(), 2069u);
    int primeira = -1;
    for (int i = 0; i < 3000 && primeira < 0; ++i)
    {
        float l = 0.0f, r = 0.0f;
        e.tick (i == 0 ? 1.0f : 0.0f, 2.0f, l, r);
        if (l != 0.0f || r != 0.0f)
            primeira = i;
    }
    EXPECT_EQ (primeira, 2069);
}
