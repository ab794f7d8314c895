// Live MIDI out: the notes the engine plays leave the plug-in on their parts' channels, at their samples,
// every note-on ended by its note-off whatever the host does; the audio is the same with it on or off.
#include "PluginFixture.h"

#include "processor/Parametros.h"

#include <cstring>
#include <map>
#include <set>

using namespace quibador;

namespace
{
// Reads a plug-in's MIDI output block after block and checks it as a receiving instrument would need it.
struct Receptor
{
    bool soando[16][128] {};
    int ligadas = 0;
    int64_t inicioBloco = 0;
    std::vector<std::pair<int64_t, juce::MidiMessage>> recebidas; // absolute sample, message

    // One block's output; failures name the block.
    void receber (const juce::MidiBuffer& midi, int numAmostras, int indiceBloco)
    {
        int anterior = 0;
        for (const auto m : midi)
        {
            const auto msg = m.getMessage();
            ASSERT_GE (m.samplePosition, anterior) << "block " << indiceBloco << ": events out of order";
            ASSERT_GE (m.samplePosition, 0) << "block " << indiceBloco;
            ASSERT_LT (m.samplePosition, std::max (1, numAmostras)) << "block " << indiceBloco << ": event outside its block";
            anterior = m.samplePosition;
            ASSERT_TRUE (msg.isNoteOnOrOff()) << "block " << indiceBloco << ": " << msg.getDescription();
            const int canal = msg.getChannel();
            ASSERT_TRUE (canal == 10 || (canal >= 2 && canal <= 5)) << "block " << indiceBloco << ": channel " << canal;
            if (canal == 10)
            {
                const int n = msg.getNoteNumber();
                ASSERT_TRUE (n == 36 || n == 38 || n == 42 || n == 46) << "drum note " << n;
            }
            bool& s = soando[canal - 1][msg.getNoteNumber()];
            if (msg.isNoteOn())
            {
                ASSERT_FALSE (s) << "block " << indiceBloco << ": a second note-on for a sounding note " << msg.getDescription();
                ASSERT_GE (msg.getVelocity(), 1);
                s = true;
                ++ligadas;
            }
            else
            {
                ASSERT_TRUE (s) << "block " << indiceBloco << ": a note-off for a note not on " << msg.getDescription();
                s = false;
            }
            recebidas.push_back ({ inicioBloco + m.samplePosition, msg });
        }
        inicioBloco += numAmostras;
    }

    int numSoando() const
    {
        int n = 0;
        for (const auto& c : soando)
            for (const bool s : c)
                n += s ? 1 : 0;
        return n;
    }
};

juce::MidiBuffer notaEntrada (int nota, int amostra)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (1, nota, juce::uint8 (90)), amostra);
    m.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), amostra);
    m.addEvent (juce::MidiMessage::noteOff (1, nota), amostra + 40);
    return m;
}
} // namespace

// The suites by area: the switch and its saved state; where each part's notes go; notes always paired; the
// audio untouched.
class MidiOutSwitch : public PluginFixture
{
};
class MidiOutParts : public PluginFixture
{
};

TEST_F (MidiOutSwitch, OffByDefaultAndKeptInTheSavedState)
{
    EXPECT_FALSE (processador.saidaMidi());
    host.tocando = true;
    for (int i = 0; i < 40; ++i)
    {
        juce::MidiBuffer midi = notaEntrada (60, 10);
        juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, BLOCO);
        host.processar (vista, midi);
        EXPECT_TRUE (midi.isEmpty()) << "switched off, nothing goes out (the input is not echoed either)";
    }

    processador.definirSaidaMidi (true);
    EXPECT_TRUE (processador.saidaMidi());
    juce::MemoryBlock salvo;
    processador.getStateInformation (salvo);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (salvo.getData(), int (salvo.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->getBoolAttribute ("saidaMidi"));
    EXPECT_EQ (xml->getNumChildElements(), 23) << "the 23 parameters, no new one";

    QuibadorProcessor outro;
    EXPECT_FALSE (outro.saidaMidi());
    outro.setStateInformation (salvo.getData(), int (salvo.getSize()));
    EXPECT_TRUE (outro.saidaMidi());
    EXPECT_EQ (outro.getParameters().size(), 23);

    // A state saved before the switch existed means off.
    xml->removeAttribute ("saidaMidi");
    juce::MemoryBlock antigo;
    juce::AudioProcessor::copyXmlToBinary (*xml, antigo);
    outro.setStateInformation (antigo.getData(), int (antigo.getSize()));
    EXPECT_FALSE (outro.saidaMidi());
}

// Each part on its channel, each note at the sample where the engine starts it: from position 0 at 120 BPM
// and 48 kHz a sixteenth is 6000 samples, so every drum, bass and arpeggio note starts and every drum ends on
// a multiple of 6000, whatever the block size; the counts are the engine's own hit counters.
TEST_F (MidiOutParts, EveryPartOnItsChannelAtTheEnginesSamples)
{
    processador.definirSaidaMidi (true);
    processador.definirParametro (P_ARRANJO, 0.0f);
    host.tocando = true;
    Receptor receptor;
    juce::Random sorteio (17);
    int64_t total = 0;
    for (int b = 0; total < 48000 * 8; ++b)
    {
        const int n = sorteio.nextInt (BLOCO + 1);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, n);
        host.processar (vista, midi);
        receptor.receber (midi, n, b);
        ASSERT_FALSE (HasFatalFailure());
        total += n;
    }
    std::map<int, int> ligadasPorCanal;
    int bumbos = 0;
    for (const auto& [amostra, msg] : receptor.recebidas)
    {
        if (! msg.isNoteOn())
        {
            if (msg.getChannel() == 10)
            {
                EXPECT_EQ (amostra % 6000, 0) << "drums end with their sixteenth";
            }
            continue;
        }
        ++ligadasPorCanal[msg.getChannel()];
        if (msg.getChannel() == 10 || msg.getChannel() == 2 || msg.getChannel() == 3)
        {
            EXPECT_EQ (amostra % 6000, 0) << "channel " << msg.getChannel() << " note at sample " << amostra;
        }
        if (msg.getChannel() == 10 && msg.getNoteNumber() == 36)
            ++bumbos;
    }
    EXPECT_EQ (bumbos, processador.contBumbo.load());
    EXPECT_EQ (ligadasPorCanal[2], processador.contBaixo.load());
    EXPECT_EQ (ligadasPorCanal[3], processador.contArpejo.load());
    EXPECT_GE (ligadasPorCanal[4], processador.contMelodia.load());
    EXPECT_GT (processador.contMelodia.load(), 0);
    EXPECT_GE (ligadasPorCanal[5], 4) << "the pad's four voices";

    // A stop ends everything in its block.
    host.tocando = false;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, 64);
    host.processar (vista, midi);
    receptor.receber (midi, 64, -1);
    EXPECT_EQ (receptor.numSoando(), 0);
}

// 3000 random blocks of 0..1024 samples with transport jumps (pre-roll included), stops, tempo changes,
// program changes and track pulls, played keys, bypassed stretches, a new rate, release, and the switch
// turned off and on: the output is always a well-formed stream (no second on, no off without its on,
// inside the block, ordered), and once the host stops nothing is left sounding.
TEST (MidiOutNotePairs, RandomBlocksNeverLeaveANoteHanging)
{
    QuibadorProcessor p;
    p.definirSaidaMidi (true);
    p.definirParametro (P_ARRANJO, 1.0f);
    p.definirParametro (P_GLITCH, 0.3f);
    auto host = std::make_unique<HostOffline> (p, 48000.0, 1024);
    host->tocando = true;
    host->bpm = 170.0;
    juce::AudioBuffer<float> audio (2, 1024);
    juce::Random sorteio (2460);
    Receptor receptor;
    int bypassados = 0, cortes = 0, paradas = 0;
    for (int b = 0; b < 3000; ++b)
    {
        const int escolha = sorteio.nextInt (40);
        if (escolha == 0)
            host->ppq = sorteio.nextDouble() * 140.0 - 4.0;
        else if (escolha == 1)
        {
            host->tocando = ! host->tocando;
            paradas += host->tocando ? 0 : 1;
        }
        else if (escolha == 2)
            p.setCurrentProgram (sorteio.nextInt (13));
        else if (escolha == 3)
            p.puxarFaixa();
        else if (escolha == 4)
            host->bpm = 40.0 + sorteio.nextInt (260);
        else if (escolha == 5 && sorteio.nextInt (3) == 0)
        {
            p.definirSaidaMidi (! p.saidaMidi());
            cortes += p.saidaMidi() ? 0 : 1;
        }
        else if (escolha == 6 && b % 7 == 0)
        {
            p.releaseResources();
            p.prepareToPlay (sorteio.nextBool() ? 44100.0 : 48000.0, 1024);
        }
        else if (escolha == 7)
            host->ppq += sorteio.nextDouble() * 0.9 - 0.3; // small jumps both ways

        const int n = sorteio.nextInt (1025);
        juce::MidiBuffer midi;
        if (sorteio.nextInt (5) == 0)
            midi = notaEntrada (40 + sorteio.nextInt (50), sorteio.nextInt (n + 1));
        juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, n);
        if (b % 500 >= 480)
        {
            p.processBlockBypassed (vista, midi);
            ++bypassados;
            EXPECT_EQ (vista.getMagnitude (0, n), 0.0f);
        }
        else
        {
            host->processar (vista, midi);
        }
        receptor.receber (midi, n, b);
        ASSERT_FALSE (testing::Test::HasFatalFailure());
        if (b % 500 == 480)
        {
            EXPECT_EQ (receptor.numSoando(), 0) << "bypassed: every note ends in the first bypassed block";
        }
        Evento e;
        while (p.lerEvento (e)) {}
    }
    EXPECT_GT (receptor.ligadas, 400) << "the played stretches sent notes";
    EXPECT_GT (bypassados, 0);
    EXPECT_GT (cortes, 0);
    EXPECT_GT (paradas, 0);

    p.definirSaidaMidi (true);
    host->tocando = false;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, 32);
    host->processar (vista, midi);
    receptor.receber (midi, 32, 3000);
    EXPECT_EQ (receptor.numSoando(), 0) << "a stop leaves no note on";
}

TEST (MidiOutNotePairs, SwitchedOffWhileNotesSoundEndsThemInTheNextBlock)
{
    QuibadorProcessor p;
    p.definirSaidaMidi (true);
    HostOffline host (p, 48000.0, 512);
    host.tocando = true;
    juce::AudioBuffer<float> audio (2, 512);
    Receptor receptor;
    for (int b = 0; b < 20; ++b)
    {
        juce::MidiBuffer midi;
        host.processar (audio, midi);
        receptor.receber (midi, 512, b);
    }
    ASSERT_GT (receptor.numSoando(), 0);
    p.definirSaidaMidi (false);
    juce::MidiBuffer midi;
    host.processar (audio, midi);
    receptor.receber (midi, 512, 20);
    EXPECT_EQ (receptor.numSoando(), 0);
    for (const auto m : midi)
        EXPECT_EQ (m.samplePosition, 0);
    midi.clear();
    host.processar (audio, midi);
    EXPECT_TRUE (midi.isEmpty());

    // A new rate resets the engine: what was sent is ended in the next block.
    p.definirSaidaMidi (true);
    for (int b = 0; b < 10; ++b)
    {
        midi.clear();
        host.processar (audio, midi);
        receptor.receber (midi, 512, 30 + b);
    }
    ASSERT_GT (receptor.numSoando(), 0);
    p.prepareToPlay (44100.0, 512);
    host.tocando = false;
    midi.clear();
    host.processar (audio, midi);
    receptor.receber (midi, 512, 40);
    EXPECT_EQ (receptor.numSoando(), 0);
}

// The audio does not depend on the switch: the same blocks with it on and off give the same bits.
TEST (MidiOutAudio, TheSameWithItOnOrOff)
{
    QuibadorProcessor ligado, desligado;
    ligado.definirSaidaMidi (true);
    for (auto* p : { &ligado, &desligado })
    {
        p->setCurrentProgram (4);
        p->puxarFaixa();
        p->definirParametro (P_ARRANJO, 1.0f);
    }
    HostOffline hostL (ligado, 44100.0, 512), hostD (desligado, 44100.0, 512);
    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    juce::Random sorteio (5);
    bool algumaNota = false;
    for (int i = 0; i < 1500; ++i)
    {
        const bool tocando = (i / 300) % 4 != 3;
        hostL.tocando = hostD.tocando = tocando;
        if (i % 250 == 100)
            hostL.ppq = hostD.ppq = sorteio.nextDouble() * 60.0;
        const int n = sorteio.nextInt (513);
        juce::MidiBuffer mL, mD;
        if (i % 9 == 0)
        {
            mL = notaEntrada (50 + i % 20, n / 2);
            mD = mL;
        }
        juce::AudioBuffer<float> vL (a.getArrayOfWritePointers(), 2, n), vD (b.getArrayOfWritePointers(), 2, n);
        hostL.processar (vL, mL);
        hostD.processar (vD, mD);
        algumaNota = algumaNota || ! mL.isEmpty();
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (vL.getReadPointer (c), vD.getReadPointer (c), size_t (n) * sizeof (float)), 0)
                << "block " << i << " channel " << c;
    }
    EXPECT_TRUE (algumaNota);
}
