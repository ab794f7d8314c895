#include "Escuta.h"
#include "engine/Dsp.h"
#include "engine/Padroes.h"
#include "engine/Quibador.h"
#include "processor/Parametros.h"
#include "theory/Escalas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quibador;

namespace
{
// An engine at 48 kHz with the plug-in's default inputs and melody.
struct Motor : Quibador
{
    explicit Motor (double taxa = 48000.0)
    {
        for (const auto& p : PARAMS)
            this->*p.entrada = p.padrao;
        lerMelodia (MELODIA_PADRAO, passos);
        prepare (taxa);
    }

    // Clocks and renders sample by sample from ppq `de`, the way the processor does while playing.
    void tocar (double de, int amostras, double bpmHost = 120.0)
    {
        const double r = bpmHost / 60.0 / sampleRate;
        for (int i = 0; i < amostras; ++i)
        {
            clock (de + i * r);
            float l, d;
            process (l, d);
        }
    }
};
} // namespace

TEST (Sequencer, StartAtZeroPlaysTheFirstSixteenthOnTheFirstSample)
{
    Motor m;
    m.arranjo = 1.0f;
    m.progressao = 4.0f / 7.0f; // "Ascensão": 5 6 0 0
    m.derivar();
    m.clock (0.0);
    EXPECT_EQ (m.proximoPasso, 1);
    EXPECT_EQ (m.compasso, 0);
    EXPECT_EQ (m.passoAtual, 0);
    EXPECT_EQ (m.acorde, 5);
    EXPECT_EQ (m.secao, 0);
    EXPECT_FALSE (m.tocaBateria);
    EXPECT_EQ (m.contBumbo, 0) << "INTRO has no drums";
    EXPECT_EQ (m.contArpejo, 1);
    for (const auto& v : m.vozesPad)
        EXPECT_EQ (v.nota, v.alvo) << "the first chord is jumped to";
    EXPECT_TRUE (m.padComAcorde);
}

TEST (Sequencer, StartOffABoundaryWaitsForTheNextSixteenthButStartsTheBar)
{
    Motor m;
    m.clock (0.1);
    EXPECT_EQ (m.compasso, -1);
    EXPECT_EQ (m.proximoPasso, 1);
    m.tocar (0.1, 1441); // up to 0.1 + 1440 / 24000 = 0.16
    EXPECT_EQ (m.contArpejo, 0);
    m.clock (0.25);
    EXPECT_EQ (m.contArpejo, 1);
    EXPECT_EQ (m.passoAtual, 1);
    EXPECT_EQ (m.compasso, 0) << "bar 0 still starts";
    EXPECT_EQ (m.passoMelodia, -1) << "odd sixteenths play no melody";
}

TEST (Sequencer, HostLoopsRealignAndRestartBarsOnlyWhenTheBarChanges)
{
    Motor m;
    m.tocar (0.0, 8 * 24000); // two bars
    EXPECT_EQ (m.compasso, 1);
    m.acorde = 99;
    m.clock (0.0);
    EXPECT_EQ (m.compasso, 0);
    EXPECT_EQ (m.acorde, 0) << "bar 0 starts again";
    EXPECT_EQ (m.proximoPasso, 1);

    // one-bar loop 4..8: the bar number never changes, so the bar is not restarted
    m.tocar (4.0, 4 * 24000 - 10);
    EXPECT_EQ (m.compasso, 1);
    m.acorde = 99;
    m.envAcorde = 0.5f;
    m.clock (4.0);
    EXPECT_EQ (m.compasso, 1);
    EXPECT_EQ (m.acorde, 99);
    EXPECT_EQ (m.envAcorde, 0.5f);
}

TEST (Sequencer, SmallForwardJumpsPlayTheSkippedSixteenthsAtOnce)
{
    Motor m;
    m.clock (1.0);
    const int antes = m.contArpejo;
    m.clock (1.4); // 1.25 skipped, 1.0 already played
    EXPECT_EQ (m.contArpejo, antes + 1);
    m.clock (1.9); // 1.5 and 1.75 at the same sample
    EXPECT_EQ (m.contArpejo, antes + 3);
    m.clock (3.0); // a larger jump realigns without playing 2.0 .. 2.75
    EXPECT_EQ (m.contArpejo, antes + 4);
}

TEST (Sequencer, PreRollPlaysNothingUntilPositionZero)
{
    Motor m;
    m.tocar (-2.0, 2 * 24000 - 1);
    EXPECT_EQ (m.contArpejo, 0);
    EXPECT_EQ (m.compasso, -1);
    EXPECT_FALSE (m.rodando);
    m.clock (0.0);
    EXPECT_EQ (m.contArpejo, 1);
    EXPECT_EQ (m.compasso, 0);
}

TEST (Sequencer, GothicBassHoldsThroughItsDashes)
{
    Motor m;
    m.ritmoBaixo = 0.75f; // "Gótico"
    m.pegada = 0.0f;
    m.derivar();
    m.clock (0.0);
    EXPECT_DOUBLE_EQ (m.vozBaixo.fim, 0.25 * double (m.duracaoBaixo + 3.0f));
    EXPECT_EQ (m.vozBaixo.nota, 36.0f + 9.0f);
}

TEST (Sequencer, ArpeggioOrders)
{
    const int esperado[5][16] = {
        { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3 },
        { 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0 },
        { 0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3 },
        { 0, 1, 2, 3, 4, 5, 4, 3, 0, 1, 2, 3, 4, 5, 4, 3 },
    };
    for (int modo = 0; modo < 4; ++modo)
        for (int pos = 0; pos < 16; ++pos)
            EXPECT_EQ (indiceArpejo (modo, pos, 0.0f), esperado[modo][pos]) << ARPEJOS[modo] << " " << pos;
    EXPECT_EQ (indiceArpejo (4, 0, 0.999f), 5);
    EXPECT_EQ (indiceArpejo (4, 0, 0.5f), 3);

    // "Cascata" in A minor over chord 0: tone 4 is the third an octave up
    Motor m;
    m.arpModo = 0.75f;
    m.clock (0.0);
    for (int i = 1; i <= 4; ++i)
        m.clock (i * 0.25);
    EXPECT_EQ (m.vozArpejo.nota, 48.0f + 9.0f + 3.0f + 12.0f);
}

TEST (Sequencer, SnareFillsInLoopAndSong)
{
    const auto viradas = [] (bool faixa) {
        Motor m;
        m.arranjo = faixa ? 1.0f : 0.0f;
        std::vector<int> compassos;
        for (int64_t n = 0; n < 64 * 16; ++n)
        {
            m.passo (n);
            if (n % 16 == 13 && m.caixaVel == 0.63f && m.caixaT == 0.0f)
                compassos.push_back (int (n / 16));
        }
        return compassos;
    };
    EXPECT_EQ (viradas (false), (std::vector<int> { 3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63 }));
    EXPECT_EQ (viradas (true), (std::vector<int> { 11, 19, 31, 43, 51, 63 }));

    Motor m;
    for (int64_t n = 48; n < 64; ++n)
    {
        m.passo (n);
        if (n >= 60)
        {
            EXPECT_FLOAT_EQ (m.caixaVel, 0.45f + 0.18f * float (n - 60));
        }
    }
}

TEST (Sequencer, TheSongCycleRestartsWithTheIntro)
{
    Motor m;
    m.arranjo = 1.0f;
    struct Caso
    {
        int compasso, secao;
        bool bateria, melodia;
    };
    for (const auto& c : { Caso { 0, 0, false, false }, Caso { 4, 1, true, false }, Caso { 12, 2, true, true },
                           Caso { 20, 3, false, true }, Caso { 24, 4, true, true }, Caso { 32, 0, false, false },
                           Caso { 44, 2, true, true } })
    {
        m.passo (int64_t (c.compasso) * 16);
        EXPECT_EQ (m.secao, c.secao) << c.compasso;
        EXPECT_EQ (m.tocaBateria, c.bateria) << c.compasso;
        EXPECT_EQ (m.tocaMelodia, c.melodia) << c.compasso;
    }
    EXPECT_STREQ (SECOES[2].nome, "REFRÃO");
}

TEST (Sequencer, MutedMelodyClosesTheGateEveryEighth)
{
    Motor m;
    m.arranjo = 1.0f;
    m.passo (0);              // INTRO: melody muted
    m.vozMelodia.gate = true; // a note from the keyboard
    m.passo (1);
    EXPECT_TRUE (m.vozMelodia.gate);
    m.passo (2);
    EXPECT_FALSE (m.vozMelodia.gate);
    EXPECT_EQ (m.passoMelodia, 1);
}

TEST (Sequencer, TiesHoldUntilTheStepAfterAndLegatoGlides)
{
    Motor m;
    lerMelodia ("1_ 3 5_ . . . . . . . . . . . . .", m.passos);
    m.passo (0);
    EXPECT_EQ (m.vozMelodia.fim, -1.0) << "a tied note waits for a later step";
    const int notas = m.contMelodia;
    m.passo (2);
    EXPECT_TRUE (m.vozMelodia.ligada);
    EXPECT_EQ (m.contMelodia, notas) << "a legato continuation is not a new note";
    EXPECT_EQ (m.vozMelodia.alvo, 60.0f + 9.0f + 3.0f);
    m.passo (4);
    m.passo (6);
    EXPECT_DOUBLE_EQ (m.vozMelodia.fim, 1.5 + 0.5 * double (m.duracaoMelodia));
}

TEST (Sequencer, GlitchRollPicksSlicesFromTheStepHash)
{
    Motor m;
    m.glitch = 1.0f;
    m.derivar();
    int ativos = 0;
    for (int64_t n = 0; n < 400; ++n)
    {
        m.passo (n);
        const float u = hashPasso (n, 2654435761u, 24600u);
        EXPECT_EQ (m.glitchAtivo, 0.6f > u);
        if (m.glitchAtivo)
        {
            ++ativos;
            EXPECT_EQ (m.tamanhoRepeticao, 0.15f > u ? 1500 : 3000);
            EXPECT_EQ ((m.inicioRepeticao + uint64_t (m.tamanhoRepeticao)) % m.capturaE.size(), m.posCaptura);
        }
    }
    EXPECT_GT (ativos, 150);
    m.glitch = 0.01f;
    m.passo (400);
    EXPECT_FALSE (m.glitchAtivo);

    Motor rapido;
    rapido.glitch = 1.0f;
    rapido.bpm = 300.0f;
    rapido.sampleRate = 4000.0f;
    for (int64_t n = 0; n < 64; ++n)
    {
        rapido.passo (n);
        if (rapido.glitchAtivo)
        {
            EXPECT_EQ (rapido.tamanhoRepeticao, 0.15f > hashPasso (n, 2654435761u, 24600u) ? 64 : 100);
        }
    }
}

namespace
{
// The sample positions where x changes sign, from `de` on; crossings closer than `minimo` samples to the
// one before (a noise's ripples) count once.
std::vector<int> cruzamentos (const std::vector<float>& x, int de, int minimo)
{
    std::vector<int> c;
    for (int i = de + 1; i < int (x.size()); ++i)
        if ((x[size_t (i - 1)] < 0.0f) != (x[size_t (i)] < 0.0f) && (c.empty() || i - c.back() >= minimo))
            c.push_back (i);
    return c;
}
} // namespace

TEST (Voices, FirstKickSampleAndDrumLengths)
{
    // The drums alone at 30 BPM (a sixteenth is half a second): the first sixteenth's kick and closed
    // hi-hat, then nothing until the open hi-hat at 1 s. The tape delays everything by its fixed 4 ms.
    constexpr int FITA = 192;
    const auto bateria = [] (float pegada) {
        return escuta::ouvir (
            47000, [pegada] (Quibador& m) {
                escuta::mestreNeutro (m);
                escuta::niveis (m, 0.0f);
                m.bateria = 0.7f;
                m.volume = 0.3f;
                m.pegada = pegada;
            },
            30.0);
    };
    const auto curta = bateria (0.0f), media = bateria (0.4f), longa = bateria (1.0f);

    // The hit sounds from its step's first sample on, within range.
    for (int i = 0; i < FITA; ++i)
        ASSERT_EQ (curta.esquerda[size_t (i)], 0.0f) << i;
    EXPECT_NE (curta.esquerda[FITA], 0.0f);
    EXPECT_GT (escuta::pico (curta.esquerda), 0.05f);
    EXPECT_LT (escuta::pico (curta.esquerda), 1.0f);

    // Its pitch falls from about 164 Hz to 44 Hz and never rises (half periods from sign to sign).
    const auto c = cruzamentos (longa.esquerda, FITA, 40);
    ASSERT_GT (c.size(), 20u);
    const auto hertz = [&c] (size_t k) { return escuta::TAXA / (2.0 * (c[k + 1] - c[k])); };
    EXPECT_GT (hertz (0), 120.0) << "the first half period";
    EXPECT_LT (hertz (0), 164.0);
    std::vector<double> tardias;
    for (size_t k = 0; k + 1 < c.size(); ++k)
    {
        if (k > 0)
        {
            EXPECT_LT (hertz (k), hertz (k - 1) * 1.03) << "half period " << k;
        }
        if (c[k] > 14400 && c[k + 1] < 28800)
            tardias.push_back (hertz (k));
    }
    ASSERT_FALSE (tardias.empty());
    for (const double f : tardias)
        EXPECT_NEAR (f, 44.0, 1.5) << "from 0.3 s to 0.6 s";

    // "Pegada" lengthens its decay: without it the body falls about 8.7 dB every 0.1 s (0.1 s time
    // constant), and more slowly the more there is.
    const auto queda = [] (const escuta::Escuta& s) {
        return escuta::nivelDb (s.esquerda, 4800, 9600) - escuta::nivelDb (s.esquerda, 14400, 19200);
    };
    EXPECT_NEAR (queda (curta) / 2.0, 8.7, 1.0);
    EXPECT_LT (queda (media), queda (curta) - 3.0);
    EXPECT_LT (queda (longa), queda (media) - 3.0);

    // The kick stops 0.7 s after its hit, even when it has not faded yet.
    const int fim = FITA + 33600;
    EXPECT_GT (escuta::nivelDb (longa.esquerda, fim - 960, fim), escuta::nivelDb (longa.esquerda, fim + 240, fim + 1200) + 30.0);
    EXPECT_GT (escuta::nivelDb (longa.esquerda, fim - 960, fim), -40.0);

    // Silent drums draw no noise: the generator is shared with the tape's hiss, which nothing outside
    // tells apart draw by draw, so this one is checked on the engine's own state.
    Motor m;
    m.bumboT = 0.0f;
    m.bumboVel = 1.0f;
    uint32_t ruido = m.ruido;
    dsp::sortearRuido (ruido);
    float k = 0, s = 0, h = 0;
    m.tocarBateria (k, s, h);
    EXPECT_NE (k, 0.0f);
    EXPECT_EQ (s, 0.0f);
    EXPECT_EQ (h, 0.0f);
    EXPECT_EQ (m.ruido, ruido) << "the kick's click draws once, the silent snare and hi-hat not at all";
}

TEST (Voices, FilterLimitsAndDetuneZero)
{
    EXPECT_EQ (dsp::limitarCorte (5.0f, 48000.0f), 16.0f);
    EXPECT_FLOAT_EQ (dsp::limitarCorte (1e6f, 44100.0f), 19845.0f);

    Motor m;
    m.detune = 0.0f;
    m.resso = 1.0f;
    m.derivar();
    EXPECT_EQ (m.razaoDetune15, 1.0f);
    EXPECT_EQ (m.razaoDetune26, 1.0f);
    EXPECT_EQ (m.razaoDetune60, 1.0f);
    EXPECT_FLOAT_EQ (m.ressonancia, 0.98f);

    // with no detune the pad's two sides are identical
    m.clock (0.0);
    float b = 0, a = 0, mel = 0, pE = 0, pD = 0;
    for (int i = 0; i < 2000; ++i)
    {
        m.tocarVozes (b, a, mel, pE, pD);
        ASSERT_EQ (pE, pD);
    }
    EXPECT_NE (pE, 0.0f);
}

// The pad's level takes the chord envelope after its step for the sample (its cut-off, before it): a chord
// envelope that falls to zero in one step silences the pad at that very sample.
TEST (Voices, PadLevelTakesTheChordEnvelopeAfterItsStep)
{
    for (const bool cai : { true, false })
    {
        Motor m;
        m.clock (0.0);
        float b = 0, a = 0, mel = 0, pE = 0, pD = 0;
        for (int i = 0; i < 4800; ++i)
            m.tocarVozes (b, a, mel, pE, pD);
        ASSERT_NE (pE, 0.0f) << "the pad sounds";
        m.envAcorde = 1.0f;
        m.sustentoPad = 0.0f;
        m.cAcorde = cai ? 1.0f : 0.0f;
        m.tocarVozes (b, a, mel, pE, pD);
        if (cai)
        {
            EXPECT_EQ (pE, 0.0f);
            EXPECT_EQ (pD, 0.0f);
            EXPECT_EQ (m.envAcorde, 0.0f);
        }
        else
        {
            EXPECT_NE (pE, 0.0f) << "a chord envelope that holds keeps the pad sounding";
            EXPECT_EQ (m.envAcorde, 1.0f);
        }
    }
}

TEST (Voices, MelodyVibratoWaitsThreeTenthsOfASecond)
{
    Motor m;
    m.vozMelodia.alvo = m.vozMelodia.nota = 69.0f;
    m.vozMelodia.gate = true;
    float b, a, mel, pE, pD;
    for (int i = 0; i < 14000; ++i)
        m.tocarVozes (b, a, mel, pE, pD);
    EXPECT_LT (m.vozMelodia.tempo, 0.3f);
    EXPECT_GT (m.vozMelodia.env, 0.99f);
}

TEST (Master, EchoRepeatsAfterThreeQuartersOfABeat)
{
    for (const float tempo : { 120.0f, 30.0f })
    {
        Motor m;
        m.espaco = 0.0f;
        m.eco = 1.0f;
        m.vhs = 0.0f;
        m.drive = 0.0f;
        m.bpm = tempo;
        m.derivar();
        const int atraso = int (45.0f * 48000.0f / tempo);
        const int fita = 192; // the tape's fixed 4 ms
        const float g[5] = { 1, 1, 1, 1, 1 };
        std::vector<float> esquerda;
        for (int i = 0; i < atraso + fita + 10; ++i)
        {
            float l, r;
            m.mestre (g, 0, 0, 0, 0, i == 0 ? 1.0f : 0.0f, 0, 0, 0, l, r);
            esquerda.push_back (l);
        }
        float maiorAntes = 0.0f;
        for (int i = fita + 400; i < atraso + fita - 10; ++i)
            maiorAntes = std::max (maiorAntes, std::abs (esquerda[size_t (i)]));
        float maiorEco = 0.0f;
        for (int i = atraso + fita - 2; i < atraso + fita + 10; ++i)
            maiorEco = std::max (maiorEco, std::abs (esquerda[size_t (i)]));
        EXPECT_LT (maiorAntes, 1e-4f) << tempo;
        EXPECT_GT (maiorEco, 0.05f) << tempo;
    }
}

TEST (Master, OutputNeverLeavesPlusMinusOne)
{
    Motor m;
    for (int i = 0; i < NUM_SOM; ++i)
        m.*PARAMS[i].entrada = 1.0f;
    m.arranjo = 0.0f;
    m.derivar();
    float maior = 0.0f;
    const double r = 300.0 / 60.0 / 48000.0;
    m.bpm = 300.0f;
    for (int i = 0; i < 48000 * 4; ++i)
    {
        m.clock (i * r);
        float l, d;
        m.process (l, d);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (d));
        maior = std::max ({ maior, std::abs (l), std::abs (d) });
    }
    EXPECT_LE (maior, 1.0f);
    EXPECT_GT (maior, 0.5f);
}

TEST (Master, SilenceWithAllLevelsDownAndNoTape)
{
    Motor m;
    for (int i = 0; i < 5; ++i)
        m.*PARAMS[i].entrada = 0.0f;
    m.vhs = 0.0f;
    m.derivar();
    const double r = 120.0 / 60.0 / 48000.0;
    for (int i = 0; i < 48000; ++i)
    {
        m.clock (i * r);
        float l, d;
        m.process (l, d);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (d, 0.0f);
    }
}
