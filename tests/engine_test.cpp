#include "Escuta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quibador;
using namespace escuta;

namespace
{
// How much louder a is than b over [de, ate) (both channels), as the least-squares gain from b to a, and
// how far a strays from b scaled by that gain, relative to a's peak: a scaled copy strays by nothing.
struct Razao
{
    double ganho = 0.0, desvio = 0.0;
};

Razao razao (const Escuta& a, const Escuta& b, int de = 0, int ate = -1)
{
    if (ate < 0)
        ate = int (a.esquerda.size());
    double ab = 0.0, bb = 0.0;
    for (const auto canal : { &Escuta::esquerda, &Escuta::direita })
        for (int i = de; i < ate; ++i)
        {
            ab += double ((a.*canal)[size_t (i)]) * double ((b.*canal)[size_t (i)]);
            bb += double ((b.*canal)[size_t (i)]) * double ((b.*canal)[size_t (i)]);
        }
    Razao r;
    r.ganho = bb > 0.0 ? ab / bb : 0.0;
    double maior = 0.0, desvio = 0.0;
    for (const auto canal : { &Escuta::esquerda, &Escuta::direita })
        for (int i = de; i < ate; ++i)
        {
            maior = std::max (maior, std::abs (double ((a.*canal)[size_t (i)])));
            desvio = std::max (desvio, std::abs (double ((a.*canal)[size_t (i)]) - r.ganho * double ((b.*canal)[size_t (i)])));
        }
    r.desvio = maior > 0.0 ? desvio / maior : 1.0;
    return r;
}

double decibeis (double ganho) { return 20.0 * std::log10 (ganho); }
} // namespace

TEST (EngineState, GroupGainsFollowTheLevelsInDecibels)
{
    // One group at a time through a neutral master, against the same group at 0.2. The levels below 0.2
    // are compared over two seconds of playing (the chain is still linear there); the levels above, over
    // the first millisecond the group sounds, while its gain glides up from silence (after the tape's
    // fixed 4 ms).
    constexpr int FITA = 192;
    struct Caso
    {
        float nivel;
        double db; // 40 dB over the knob's travel, 0 dB at 0.7
        bool inicio;
    };
    const Caso casos[] = { { 0.005f, -27.8, false }, { 0.1f, -24.0, false }, { 0.7f, 0.0, true }, { 1.0f, 12.0, true } };
    for (int g = 0; g < 5; ++g)
    {
        const auto grupo = [g] (float nivel, int amostras) {
            return ouvir (amostras, [&] (Quibador& m) {
                mestreNeutro (m);
                niveis (m, 0.0f);
                m.*NIVEIS[g] = nivel;
            });
        };
        const auto referencia = grupo (0.2f, 96000);
        const auto inicioReferencia = grupo (0.2f, FITA + 48);
        EXPECT_GT (pico (referencia.esquerda), 0.01f) << "group " << g;
        for (const auto& c : casos)
        {
            const auto r = c.inicio ? razao (grupo (c.nivel, FITA + 48), inicioReferencia, FITA) : razao (grupo (c.nivel, 96000), referencia);
            EXPECT_NEAR (decibeis (r.ganho), c.db + 20.0, 0.1) << "group " << g << " at " << c.nivel;
            EXPECT_LT (r.desvio, 0.02) << "group " << g << " at " << c.nivel << ": the same sound, only louder or softer";
        }

        // Below 0.005 a group is silent, whatever else plays.
        const auto mudo = ouvir (48000, [g] (Quibador& m) {
            mestreNeutro (m);
            m.*NIVEIS[g] = 0.0049f;
        });
        const auto semGrupo = ouvir (48000, [g] (Quibador& m) {
            mestreNeutro (m);
            m.*NIVEIS[g] = 0.0f;
        });
        EXPECT_EQ (mudo.esquerda, semGrupo.esquerda) << "group " << g;
        EXPECT_EQ (mudo.direita, semGrupo.direita) << "group " << g;
        EXPECT_EQ (pico (grupo (0.0049f, 48000).esquerda), 0.0f) << "group " << g;
    }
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
    }
}

TEST (EngineState, GroupGainsGlideInThirtyMillisecondsAtEveryRate)
{
    // From silence when the transport starts: 1 - 1/e of the way after 30 ms, all of it but e^-5 after 150 ms.
    for (const double taxa : { 44100.0, 48000.0, 96000.0 })
    {
        Quibador m;
        for (const auto& p : PARAMS)
            m.*p.entrada = p.padrao;
        m.prepare (taxa);
        m.bpm = 120.0f;
        m.derivar();
        const double ppqPorAmostra = 2.0 / taxa;
        double ppq = 0.0;
        std::vector<float> l (64), r (64);
        const auto tocar = [&] (int amostras) {
            for (int feito = 0; feito < amostras; feito += 64)
            {
                const int n = std::min (64, amostras - feito);
                m.tocar (ppq, ppqPorAmostra, 0, n, true, l.data(), r.data());
                ppq += n * ppqPorAmostra;
            }
        };
        tocar (int (std::lround (0.03 * taxa)));
        for (int g = 0; g < 5; ++g)
            EXPECT_NEAR (m.ganhoSuave[g] / m.ganhoAlvo[g], 1.0 - std::exp (-1.0), 0.005) << taxa << " group " << g;
        tocar (int (std::lround (0.12 * taxa)));
        for (int g = 0; g < 5; ++g)
            EXPECT_NEAR (m.ganhoSuave[g] / m.ganhoAlvo[g], 1.0 - std::exp (-5.0), 0.005) << taxa << " group " << g;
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

namespace
{
// The shortest note a part played, in samples from its note-on to its note-off.
int notaMaisCurta (const Escuta& s, Parte parte)
{
    int inicio = -1, menor = 1 << 30;
    for (const auto& e : s.notas)
    {
        if (e.parte != parte)
            continue;
        if (! e.liga && inicio >= 0)
            menor = std::min (menor, e.amostra - inicio);
        inicio = e.liga ? e.amostra : -1;
    }
    return menor;
}

// How many samples repeat the one before (within 1e-4), and the phases (sample index modulo 10) at
// which the signal jumps after holding still.
struct Retencao
{
    int parados = 0;
    int saltos[10] {};
};

Retencao retencao (const std::vector<float>& x)
{
    Retencao r;
    for (size_t i = 2; i < x.size(); ++i)
    {
        const bool parado = std::abs (x[i] - x[i - 1]) < 1e-4f;
        r.parados += parado ? 1 : 0;
        if (! parado && std::abs (x[i] - x[i - 1]) > 1e-3f && std::abs (x[i - 1] - x[i - 2]) < 1e-4f)
            ++r.saltos[i % 10];
    }
    return r;
}

// The share of the energy in the sample-to-sample differences (the top of the spectrum), in dB.
double agudosDb (const std::vector<float>& x)
{
    double total = 0.0, agudos = 0.0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        total += double (x[i]) * double (x[i]);
        agudos += double (x[i] - x[i - 1]) * double (x[i] - x[i - 1]);
    }
    return 10.0 * std::log10 (agudos / total);
}
} // namespace

TEST (EngineControls, PegadaStretchesTheNotes)
{
    // "Pegada" stretches the notes: at 120 BPM a sixteenth is 6000 samples, an eighth 12000.
    struct Caso
    {
        Parte parte;
        int curta, longa; // at pegada 0 and 1
    };
    const Caso casos[] = { { PARTE_BAIXO, 600, 6000 }, { PARTE_ARPEJO, 480, 6000 }, { PARTE_MELODIA, 3000, 11400 } };
    const auto semPegada = ouvir (96000, [] (Quibador& m) { m.pegada = 0.0f; });
    const auto comPegada = ouvir (96000, [] (Quibador& m) { m.pegada = 1.0f; });
    for (const auto& c : casos)
    {
        EXPECT_NEAR (notaMaisCurta (semPegada, c.parte), c.curta, 1) << "part " << int (c.parte);
        EXPECT_NEAR (notaMaisCurta (comPegada, c.parte), c.longa, 1) << "part " << int (c.parte);
    }
}

TEST (EngineControls, GlitchHoldsEveryTenthSampleAndCrushes)
{
    // Glitch at 0 leaves the sound whole; at 1 every value is held for 10 samples and crushed to so few
    // levels that a quiet pad (its peak under half a step) is lost altogether.
    const auto pad = [] (float glitch) {
        return ouvir (96000, [glitch] (Quibador& m) {
            mestreNeutro (m);
            niveis (m, 0.0f);
            m.pad = 0.3f;
            m.glitch = glitch;
        });
    };
    EXPECT_GT (pico (pad (0.0f).esquerda), 0.02f);
    EXPECT_EQ (pico (pad (1.0f).esquerda), 0.0f);
    EXPECT_EQ (pico (pad (1.0f).direita), 0.0f);

    const auto mistura = [] (float glitch) {
        return ouvir (96000, [glitch] (Quibador& m) {
            mestreNeutro (m);
            m.glitch = glitch;
        });
    };
    const auto inteira = retencao (mistura (0.0f).esquerda);
    const auto retida = retencao (mistura (1.0f).esquerda);
    EXPECT_LT (inteira.parados, 96000 / 10);
    EXPECT_GT (retida.parados, 96000 * 6 / 10);
    const int fase = int (std::max_element (std::begin (retida.saltos), std::end (retida.saltos)) - std::begin (retida.saltos));
    EXPECT_GT (retida.saltos[fase], 1000) << "a jump every 10 samples";
    for (int k = 0; k < 10; ++k)
    {
        if (k != fase)
        {
            EXPECT_EQ (retida.saltos[k], 0) << "phase " << k << ": the signal only moves every 10 samples";
        }
    }
}

TEST (EngineControls, VolumeSpansThirtyDecibelsWithUnityAt07)
{
    // Volume: 30 dB over the knob's travel, unity at 0.7 (measured on a quiet pad, where the output
    // clipper is still linear).
    const auto pad = [] (float volume) {
        return ouvir (48000, [volume] (Quibador& m) {
            mestreNeutro (m);
            niveis (m, 0.0f);
            m.pad = 0.3f;
            m.volume = volume;
        });
    };
    const auto unidade = pad (0.7f);
    for (const auto& [volume, db] : { std::pair { 1.0f, 9.0 }, std::pair { 0.0f, -21.0 } })
    {
        const auto r = razao (pad (volume), unidade);
        EXPECT_NEAR (decibeis (r.ganho), db, 0.1) << volume;
        EXPECT_LT (r.desvio, 0.01) << volume;
    }
}

TEST (EngineControls, FullRoomAndEchoLeaveTheDryAtItsShareUntilTheFirstReflection)
{
    // Room and echo both full: until the room's first reflection (43 ms, after the tape's 4 ms) the dry
    // sound alone comes out, at 0.55 * 0.6 of its level.
    const auto mistura = [] (float efeitos) {
        return ouvir (2400, [efeitos] (Quibador& m) {
            mestreNeutro (m);
            niveis (m, 0.2f);
            m.espaco = efeitos;
            m.eco = efeitos;
        });
    };
    const auto r = razao (mistura (1.0f), mistura (0.0f), 192, 192 + 2060);
    EXPECT_NEAR (r.ganho, 0.55 * 0.6, 0.002);
    EXPECT_LT (r.desvio, 0.01);
}

TEST (EngineControls, TheFullRoomRingsForSevenSeconds)
{
    // The full room rings for 7 s (60 dB): one second of drums, then the transport stops and the tail
    // is measured from 2 s to 6 s. Without room nothing is left by then.
    const auto cauda = [] (float espaco) {
        return ouvir (
            48000 * 7, [espaco] (Quibador& m) {
                mestreNeutro (m);
                niveis (m, 0.0f);
                m.bateria = 0.2f;
                m.volume = 0.3f;
                m.espaco = espaco;
            },
            120.0, 0.0, 48000);
    };
    const auto sala = cauda (1.0f);
    const double queda = nivelDb (sala.esquerda, 96000, 120000) - nivelDb (sala.esquerda, 288000, 312000);
    EXPECT_NEAR (queda, 4.0 * 60.0 / 7.0, 2.0);
    EXPECT_GT (nivelDb (sala.esquerda, 288000, 312000), -110.0);
    EXPECT_LT (nivelDb (cauda (0.0f).esquerda, 96000, 120000), -120.0);
}

TEST (EngineControls, DetuneSpreadsThePad)
{
    // Without detune the pad is the same on both sides; with it, it is spread.
    for (const float detune : { 0.0f, 0.4f })
    {
        const auto pad = ouvir (48000, [detune] (Quibador& m) {
            mestreNeutro (m);
            niveis (m, 0.0f);
            m.pad = 0.7f;
            m.detune = detune;
        });
        EXPECT_GT (pico (pad.esquerda), 0.05f);
        EXPECT_EQ (pad.esquerda == pad.direita, detune == 0.0f) << detune;
    }
}

TEST (EngineControls, VhsDullsTheTopAndHissesOverSilence)
{
    // VHS at 1 dulls the top end and hisses over silence; at 0 there is no hiss.
    const auto fita = [] (float vhs, float nivel) {
        return ouvir (96000, [vhs, nivel] (Quibador& m) {
            mestreNeutro (m);
            niveis (m, nivel);
            m.vhs = vhs;
        });
    };
    EXPECT_LT (agudosDb (fita (1.0f, 0.3f).esquerda), agudosDb (fita (0.0f, 0.3f).esquerda) - 4.0);
    EXPECT_GT (pico (fita (1.0f, 0.0f).esquerda), 0.001f);
    EXPECT_EQ (pico (fita (0.0f, 0.0f).esquerda), 0.0f);
}

TEST (Space, AnImpulseDecaysSixtyDecibelsInTheDecayTime)
{
    // The level one decay time after another, over windows of 50 ms of the tail (the damping takes the top
    // end away sooner, so the tail's low end sets the pace).
    for (const float tempo : { 0.5f, 1.0f, 3.0f })
    {
        Espaco e;
        e.prepare (48000.0f);
        const int n = int (48000.0f * (2.0f * tempo + 0.3f));
        std::vector<float> impulso (size_t (n), 0.0f), l (size_t (n), 0.0f), r (size_t (n), 0.0f);
        impulso[0] = 1.0f;
        e.processar (impulso.data(), tempo, l.data(), r.data(), n);
        const auto nivel = [&] (float t) {
            double soma = 0.0;
            const int de = int (48000.0f * t), ate = de + 2400;
            for (int i = de; i < ate; ++i)
                soma += double (l[size_t (i)]) * l[size_t (i)] + double (r[size_t (i)]) * r[size_t (i)];
            return 10.0 * std::log10 (soma / (ate - de));
        };
        const double queda = nivel (tempo * 0.5f) - nivel (tempo * 1.5f);
        EXPECT_NEAR (queda, 60.0, 6.0) << tempo;
    }
}

TEST (Space, LineGainsAreComputedOnlyForANewDecayTime)
{
    Espaco e;
    e.prepare (48000.0f);
    float l, r;
    e.tick (0.0f, 7.0f, l, r);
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
