// The processor played by the Standalone's own transport, as its audio callback does: the block's
// position from the clock, then processBlock.
#include "processor/QuibadorProcessor.h"
#include "standalone/CabecaStandalone.h"
#include "standalone/Relogio.h"

#include "engine/Padroes.h"
#include "theory/Seletor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
struct Standalone
{
    static constexpr double TAXA = 48000.0;
    static constexpr int MAXIMO = 1024;

    QuibadorProcessor processador;
    Relogio relogio;
    CabecaStandalone cabeca;
    juce::AudioBuffer<float> audio { 2, MAXIMO };
    juce::MidiBuffer midi;
    std::mt19937 aleatorio { 24600 };
    int64_t fim = 0; // the sample after the last block, counted from the last return to bar 1

    Standalone()
    {
        processador.setPlayHead (&cabeca);
        processador.prepareToPlay (TAXA, MAXIMO);
    }
    ~Standalone() { processador.setPlayHead (nullptr); }

    // One block of a size drawn from 1..MAXIMO; returns its peak.
    float bloco()
    {
        const int n = 1 + int (aleatorio() % MAXIMO);
        cabeca.posicao = relogio.bloco (n, TAXA);
        fim = cabeca.posicao.amostras + n;
        juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, n);
        processador.processBlock (vista, midi);
        return vista.getMagnitude (0, n);
    }
};

int secaoEsperada (int compasso)
{
    static const int inicio[] = { 0, 4, 12, 20, 24, 32 };
    const int c = compasso % 32;
    for (int s = 0; s < quibador::NUM_SECOES; ++s)
        if (c < inicio[s + 1])
            return s;
    return -1;
}
} // namespace

TEST (StandalonePlay, TheSongRunsFromIntroToFinalChorusAndLoops)
{
    Standalone s;
    s.processador.definirParametro (quibador::P_ARRANJO, quibador::valorSeletor (1, quibador::NUM_ARRANJOS));
    s.relogio.definirTempo (300.0);
    s.relogio.tocar (true);

    // Bar by bar, what the processor publishes (the bar the last block ended in) against the clock.
    std::vector<int> secoes (34, -2);
    std::vector<float> picos (34, 0.0f);
    while (s.relogio.ppq() < 33.0 * 4.0 + 2.0)
    {
        const float pico = s.bloco();
        const int compasso = s.processador.compasso.load();
        ASSERT_TRUE (s.processador.tocando.load());
        ASSERT_EQ (s.processador.bpm.load(), 300.0f);
        if (compasso < 0 || compasso >= 34)
            continue;
        // The engine is in the bar where the block started, or the next one if the block ran into it.
        const int doRelogio = int (std::floor (s.relogio.ppq() / 4.0));
        ASSERT_GE (compasso, doRelogio);
        ASSERT_LE (compasso, doRelogio + 1);
        secoes[size_t (compasso)] = s.processador.secao.load();
        picos[size_t (compasso)] = std::max (picos[size_t (compasso)], pico);
    }
    for (int c = 0; c < 32 + 1; ++c)
    {
        EXPECT_EQ (secoes[size_t (c)], secaoEsperada (c)) << "bar " << c + 1;
        EXPECT_GT (picos[size_t (c)], 0.01f) << "bar " << c + 1;
    }
    EXPECT_STREQ (quibador::SECOES[secoes[0]].nome, "INTRO");
    EXPECT_STREQ (quibador::SECOES[secoes[31]].nome, reinterpret_cast<const char*> (u8"REFRÃO FINAL"));
    EXPECT_EQ (secoes[32], secoes[0]); // bar 33 starts the song again
}

TEST (StandalonePlay, StopRestartFromBarOneAndATempoChangeReachTheProcessor)
{
    Standalone s;
    s.relogio.tocar (true);
    while (s.relogio.ppq() < 4.0 * 5.5) // into bar 6 at 120 BPM
        s.bloco();
    EXPECT_EQ (s.processador.compasso.load(), 5);

    // Stop: the processor stops and its bars read -1; the transport keeps its place.
    s.relogio.tocar (false);
    s.bloco();
    EXPECT_FALSE (s.processador.tocando.load());
    EXPECT_EQ (s.processador.compasso.load(), -1);
    const double parado = s.relogio.ppq();
    for (int i = 0; i < 50; ++i)
        s.bloco();
    EXPECT_EQ (s.relogio.ppq(), parado);

    // Back to bar 1 and play: the first bar again, at the new tempo.
    s.relogio.voltarAoInicio();
    s.relogio.definirTempo (60.0);
    s.relogio.tocar (true);
    s.bloco();
    EXPECT_TRUE (s.processador.tocando.load());
    EXPECT_EQ (s.processador.compasso.load(), 0);
    EXPECT_EQ (s.processador.bpm.load(), 60.0f);
    // Four beats at 60 BPM take four seconds: bar 2 starts there, not before.
    const int64_t compasso2 = int64_t (4.0 * Standalone::TAXA);
    while (s.fim <= compasso2)
    {
        ASSERT_EQ (s.processador.compasso.load(), 0) << "block ending at sample " << s.fim;
        s.bloco();
    }
    EXPECT_EQ (s.processador.compasso.load(), 1); // the block that ran past 4 s
}
