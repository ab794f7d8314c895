/*
 * Renders two bars of a factory program through a fresh processor offline and checks that the
 * output does not depend on the host's block size or on the run, and that a mono bus gets the
 * average of the stereo mix. Each call to tocarCanção builds its own processor and host, so no
 * state carries from one render to the next and results can be compared bit for bit. The fixture
 * tests then drive the shared processor block by block: a key sounds while the transport is
 * stopped, and a rolling transport queues bar, chord and section events that are read back through
 * eventos().
 */
#include "PluginFixture.h"

#include "processor/Parametros.h"

using namespace quibador;

namespace
{
// Two bars of the song (with glitch, so the repeats are exercised) and a few played notes, rendered in
// blocks of the given size.
juce::AudioBuffer<float> tocarCanção (int bloco, int canais = 2)
{
    QuibadorProcessor p;
    p.setCurrentProgram (8); // "Picanha Binária": glitch and drive
    p.puxarFaixa();
    p.definirParametro (P_ARRANJO, 1.0f);
    // The host is created after the program and arrangement are set, so the first rendered block
    // already plays with them.
    HostOffline host (p, 48000.0, 4096, canais);
    host.ppq = 15.5; // just before the verse
    host.tocando = true;
    juce::MidiBuffer notas;
    notas.addEvent (juce::MidiMessage::noteOn (1, 64, juce::uint8 (100)), 3000);
    notas.addEvent (juce::MidiMessage::noteOff (1, 64), 9000);
    notas.addEvent (juce::MidiMessage::noteOn (1, 71, juce::uint8 (100)), 30001);
    // Five seconds at 48 kHz is 240000 samples; a block size of 333 does not divide it, so the
    // last block is a partial one.
    const int total = 48000 * 5;
    juce::AudioBuffer<float> saida (canais, total);
    host.renderizar (saida, 0, total, bloco, notas);
    return saida;
}

bool iguais (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // A shape mismatch counts as different before any sample is read.
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return false;
    // memcmp compares raw bits, so even a sign change on a zero sample counts as a difference.
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * size_t (a.getNumSamples())) != 0)
            return false;
    return true;
}
} // namespace

TEST (Playback, BitIdenticalWhateverTheHostBlockSize)
{
    const auto referencia = tocarCanção (64);
    EXPECT_GT (referencia.getMagnitude (0, referencia.getNumSamples()), 0.1f);
    EXPECT_TRUE (iguais (referencia, tocarCanção (64))) << "two runs give the same samples";
    EXPECT_TRUE (iguais (referencia, tocarCanção (1)));
    EXPECT_TRUE (iguais (referencia, tocarCanção (4096)));
    EXPECT_TRUE (iguais (referencia, tocarCanção (333)));
}

TEST (Playback, MonoBusGetsTheAverageOfLeftAndRight)
{
    const auto estereo = tocarCanção (512);
    const auto mono = tocarCanção (512, 1);
    for (int i = 0; i < mono.getNumSamples(); i += 7)
        ASSERT_EQ (mono.getSample (0, i), (estereo.getSample (0, i) + estereo.getSample (1, i)) * 0.5f) << i;
}

// Playing in a host: notes while stopped, and what a rolling transport publishes.
class HostPlayback : public PluginFixture
{
};

TEST_F (HostPlayback, KeyboardNotesSoundWhileTheHostIsStopped)
{
    parametro (P_VHS, 0.0f); // no tape hiss
    for (int i = 0; i < 20; ++i)
        bloco();
    EXPECT_EQ (audio.getMagnitude (0, BLOCO), 0.0f) << "stopped and untouched: silence";
    bloco (BLOCO, notaOn (69));
    for (int i = 0; i < 10; ++i)
        bloco();
    EXPECT_GT (audio.getMagnitude (0, BLOCO), 0.01f);
    EXPECT_GT (processador.envMelodia.load(), 0.9f);
    EXPECT_GT (processador.nivel.load(), 0.01f);
}

TEST_F (HostPlayback, PlayingPublishesBarsChordsAndSections)
{
    parametro (P_ARRANJO, 1.0f);
    host.tocando = true;
    std::vector<Evento> todos;
    for (int i = 0; i < 48000 * 10 / BLOCO; ++i) // 10 s: bars 0..4
    {
        bloco();
        for (const auto& e : eventos())
            todos.push_back (e);
    }
    std::vector<int> compassos, acordes, secoes;
    for (const auto& e : todos)
    {
        if (e.tipo == EVENTO_ACORDE)
        {
            // A chord event carries the chord in a and the bar number in b.
            compassos.push_back (e.b);
            acordes.push_back (e.a);
        }
        if (e.tipo == EVENTO_SECAO)
            secoes.push_back (e.a);
    }
    EXPECT_EQ (compassos, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (acordes, (std::vector<int> { 0, 5, 2, 6, 0 })) << "Neon Noir";
    EXPECT_EQ (secoes, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (processador.compasso.load(), 4);
    EXPECT_GT (processador.contBumbo.load(), 0);
    EXPECT_GT (processador.contArpejo.load(), 0);
    EXPECT_GE (processador.passoMelodia.load(), 0);
    EXPECT_GT (processador.nivel.load(), 0.05f);
}
