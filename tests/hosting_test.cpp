// Loads the built bundles the way a host does, through the framework's own plug-in hosting, and checks
// what a host sees.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
struct Carregado
{
    std::unique_ptr<juce::AudioPluginFormat> formato;
    juce::PluginDescription descricao;
};

// The bundle built alongside the test, or an installed one named by an environment variable
// (QUIBADOR_VST3_BUNDLE, QUIBADOR_LV2_BUNDLE), as the package check does.
juce::File pacote (const char* variavel, const juce::File& construido)
{
    const auto instalado = juce::SystemStats::getEnvironmentVariable (variavel, {});
    return instalado.isNotEmpty() ? juce::File (instalado) : construido;
}

Carregado localizar (const juce::String& qual)
{
    Carregado c;
    juce::String arquivoOuId;
    if (qual == "VST3")
    {
        c.formato = std::make_unique<juce::VST3PluginFormat>();
        // the binary sits in <bundle>/Contents/<arch>; the host is given the bundle
        const auto construido = juce::File (QUIBADOR_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
        arquivoOuId = pacote ("QUIBADOR_VST3_BUNDLE", construido).getFullPathName();
    }
    else
    {
        c.formato = std::make_unique<juce::LV2PluginFormat>();
        const auto bundle = pacote ("QUIBADOR_LV2_BUNDLE", juce::File (QUIBADOR_LV2_BUNDLE));
        const auto ids = c.formato->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        EXPECT_TRUE (ids.contains (QUIBADOR_LV2URI)) << ids.joinIntoString (", ");
        arquivoOuId = QUIBADOR_LV2URI;
    }
    juce::OwnedArray<juce::PluginDescription> tipos;
    c.formato->findAllTypesForFile (tipos, arquivoOuId);
    EXPECT_EQ (tipos.size(), 1) << "no plug-in found in " << arquivoOuId;
    if (! tipos.isEmpty())
        c.descricao = *tipos[0];
    return c;
}

std::unique_ptr<juce::AudioPluginInstance> instanciar (Carregado& c)
{
    juce::String erro;
    auto instancia = c.formato->createInstanceFromDescription (c.descricao, 48000.0, 512, erro);
    EXPECT_NE (instancia, nullptr) << erro;
    return instancia;
}

const char* const IDS[] = { "bateria", "baixo", "arpejo", "melodia", "pad", "brilho", "resso", "pegada",
                            "detune", "drive", "glitch", "vhs", "espaco", "eco", "volume", "key", "scale",
                            "progressao", "ritmoBaixo", "arpModo", "ritmoBateria", "ima", "arranjo" };
const char* const NOMES[] = { "Bateria", "Baixo", "Arpejo", "Melodia", "Pad", "Brilho", "Resso", "Pegada",
                              "Detune", "Drive", "Glitch", "VHS", "Espaço", "Eco", "Volume", "Tom", "Escala",
                              "Progressão", "Ritmo do baixo", "Modo do arpejo", "Ritmo da bateria", "Ímã", "Arranjo" };
const float PADROES[] = { 0.7f, 0.7f, 0.6f, 0.65f, 0.55f, 0.5f, 0.3f, 0.4f, 0.4f, 0.2f, 0.0f, 0.25f,
                          0.35f, 0.3f, 0.7f, 9.0f / 11.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f };

// The host-side identity of one of our parameters: VST3 numbers them by a hash of the ID, LV2 by URI.
bool mesmoId (const juce::String& formato, juce::AudioProcessorParameter* parametro, const char* id)
{
    auto* comId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parametro);
    if (comId == nullptr)
        return false;
    if (formato == "VST3")
        return comId->getParameterID() == juce::String (juce::uint32 (juce::String (id).hashCode()) & 0x7fffffffu);
    return comId->getParameterID().endsWith (juce::String (":") + id);
}

juce::AudioProcessorParameter* parametro (const juce::String& formato, juce::AudioPluginInstance& p, int indice)
{
    for (auto* candidato : p.getParameters())
        if (mesmoId (formato, candidato, IDS[indice]))
            return candidato;
    ADD_FAILURE() << "no parameter " << IDS[indice];
    static juce::AudioParameterFloat nenhum ({ "nenhum", 1 }, "nenhum", 0.0f, 1.0f, 0.0f);
    return &nenhum;
}

// Values the plug-in changes itself reach the host's parameter objects during processing.
void processar (juce::AudioPluginInstance& p, int blocos = 4)
{
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocos; ++i)
    {
        audio.clear();
        p.processBlock (audio, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

class Hosting : public testing::TestWithParam<const char*>
{
protected:
    juce::AudioProcessorParameter* param (juce::AudioPluginInstance& p, int i) { return parametro (GetParam(), p, i); }
};
} // namespace

TEST_P (Hosting, HostSeesTheInstrumentItsParametersAndPrograms)
{
    auto c = localizar (GetParam());
    EXPECT_EQ (c.descricao.name, "Quibador 24600");
    // the project's version reaches VST3 hosts (for LV2 it is the Turtle's doap:revision, which JUCE's LV2
    // hosting does not read)
    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_EQ (c.descricao.version, QUIBADOR_VERSAO_PROJETO);
    }
    EXPECT_TRUE (c.descricao.isInstrument);
    EXPECT_EQ (c.descricao.numOutputChannels, 2);
    EXPECT_EQ (c.descricao.numInputChannels, 0);

    auto p = instanciar (c);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getName(), "Quibador 24600");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_TRUE (p->producesMidi());

    // our 23 parameters; the format may add its own bypass or program switch, never MIDI-CC stand-ins
    const auto& parametros = p->getParameters();
    ASSERT_GE (parametros.size(), 23);
    EXPECT_LE (parametros.size(), 25);
    int nossos = 0;
    for (int i = 0; i < 23; ++i)
    {
        auto* p0 = param (*p, i);
        EXPECT_EQ (p0->getName (64), juce::String::fromUTF8 (NOMES[i]));
        EXPECT_NEAR (p0->getDefaultValue(), PADROES[i], 1e-6f) << IDS[i];
        EXPECT_NEAR (p0->getValue(), PADROES[i], 1e-6f) << IDS[i];
    }
    for (auto* outro : parametros)
    {
        bool nosso = false;
        for (int i = 0; i < 23; ++i)
            nosso = nosso || mesmoId (GetParam(), outro, IDS[i]);
        nossos += nosso ? 1 : 0;
        if (! nosso)
        {
            EXPECT_FALSE (outro->getName (64).containsIgnoreCase ("MIDI")) << outro->getName (64);
        }
    }
    EXPECT_EQ (nossos, 23);
    // LV2 hosts format values themselves; VST3 asks the plug-in for its text
    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_EQ (param (*p, 0)->getCurrentValueAsText(), "70 %");
        EXPECT_EQ (param (*p, 15)->getCurrentValueAsText(), "82 %");
    }

    // 13 programs (LV2 lists them as presets, in its own order)
    EXPECT_EQ (p->getNumPrograms(), 13);
    juce::StringArray nomes;
    for (int i = 0; i < p->getNumPrograms(); ++i)
        nomes.add (p->getProgramName (i));
    for (const char* nome : { "Padrão", "Neon Planalto", "Companheiro.exe", "Decreto 24600", "Motor de Fusão" })
        EXPECT_TRUE (nomes.contains (juce::String::fromUTF8 (nome))) << nome;
    const int ciborgue = nomes.indexOf (juce::String::fromUTF8 ("Ciborgue em Fúria"));
    ASSERT_GE (ciborgue, 0);
    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_EQ (nomes[0], juce::String::fromUTF8 ("Padrão"));
        EXPECT_EQ (ciborgue, 11);
    }

    // a program change reaches the plug-in: its saved state, read by a second instance, has the sound
    p->prepareToPlay (48000.0, 512);
    p->setCurrentProgram (ciborgue);
    processar (*p);
    EXPECT_EQ (p->getCurrentProgram(), ciborgue);
    juce::MemoryBlock estado;
    p->getStateInformation (estado);
    auto outro = instanciar (c);
    ASSERT_NE (outro, nullptr);
    outro->prepareToPlay (48000.0, 512);
    outro->setStateInformation (estado.getData(), int (estado.getSize()));
    processar (*outro);
    EXPECT_NEAR (param (*outro, 9)->getValue(), 0.8f, 1e-6f) << "Drive of the program";
    EXPECT_NEAR (param (*outro, 14)->getValue(), 0.66f, 1e-6f) << "Volume of the program";
    EXPECT_NEAR (param (*outro, 15)->getValue(), 9.0f / 11.0f, 1e-6f) << "the key waits for the track to be pulled";

    // render a few blocks with a note
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, juce::uint8 (100)), 10);
    for (int i = 0; i < 4; ++i)
    {
        audio.clear();
        p->processBlock (audio, midi);
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 512; ++s)
                ASSERT_TRUE (std::isfinite (audio.getSample (ch, s)));
    }
    p->releaseResources();
}

TEST_P (Hosting, StateSavedByOneInstanceRestoresInAnother)
{
    auto c = localizar (GetParam());
    auto a = instanciar (c);
    auto b = instanciar (c);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    a->prepareToPlay (48000.0, 512);
    b->prepareToPlay (48000.0, 512);
    param (*a, 8)->setValueNotifyingHost (0.125f);
    param (*a, 16)->setValueNotifyingHost (0.75f);
    param (*a, 22)->setValueNotifyingHost (1.0f);
    processar (*a);
    juce::MemoryBlock estado;
    a->getStateInformation (estado);
    ASSERT_GT (estado.getSize(), 0u);

    b->setStateInformation (estado.getData(), int (estado.getSize()));
    processar (*b);
    for (int i = 0; i < 23; ++i)
        EXPECT_NEAR (param (*b, i)->getValue(), param (*a, i)->getValue(), 1e-6f) << IDS[i];
    EXPECT_NEAR (param (*b, 8)->getValue(), 0.125f, 1e-6f);
    EXPECT_NEAR (param (*b, 16)->getValue(), 0.75f, 1e-6f);
    EXPECT_NEAR (param (*b, 22)->getValue(), 1.0f, 1e-6f);
    EXPECT_NEAR (param (*b, 0)->getValue(), 0.7f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Formats, Hosting, testing::Values ("VST3", "LV2"));

namespace
{
// A host transport that plays from position 0 and advances with each block.
struct CabecaTocando : juce::AudioPlayHead
{
    double taxa = 48000.0, bpm = 120.0;
    int64_t amostras = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setIsPlaying (true);
        p.setBpm (bpm);
        p.setTimeInSamples (amostras);
        p.setTimeInSeconds (double (amostras) / taxa);
        p.setPpqPosition (double (amostras) / taxa * bpm / 60.0);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        return p;
    }
};

// The VST3 host's saved state with our live MIDI out switch set: our block sits, base64-encoded, in the
// host's "IComponent" element, possibly followed by the framework's private data, which is kept.
juce::MemoryBlock comSaidaMidi (const juce::MemoryBlock& hospedado, bool ligada)
{
    auto externo = juce::AudioProcessor::getXmlFromBinary (hospedado.getData(), int (hospedado.getSize()));
    if (externo == nullptr)
        return {};
    auto* componente = externo->getChildByName ("IComponent");
    if (componente == nullptr)
        return {};
    juce::MemoryBlock interno;
    interno.fromBase64Encoding (componente->getAllSubText());
    auto nosso = juce::AudioProcessor::getXmlFromBinary (interno.getData(), int (interno.getSize()));
    if (nosso == nullptr || interno.getSize() < 8)
        return {};
    const auto comprimento = size_t (juce::ByteOrder::littleEndianInt (static_cast<const char*> (interno.getData()) + 4));
    nosso->setAttribute ("saidaMidi", ligada);
    juce::MemoryBlock novo;
    juce::AudioProcessor::copyXmlToBinary (*nosso, novo);
    if (8 + comprimento < interno.getSize())
        novo.append (static_cast<const char*> (interno.getData()) + 8 + comprimento, interno.getSize() - 8 - comprimento);
    componente->deleteAllTextElements();
    componente->addTextElement (novo.toBase64Encoding());
    juce::MemoryBlock resultado;
    juce::AudioProcessor::copyXmlToBinary (*externo, resultado);
    return resultado;
}
} // namespace

// Hosted as a VST3 while the host plays: switched on through the saved state, the plug-in's event output
// carries every part on its channel, each note-on ended by its note-off; switched off, nothing.
TEST (HostingMidiOut, TheVst3SendsThePartsWhenSwitchedOn)
{
    auto c = localizar ("VST3");
    auto p = instanciar (c);
    ASSERT_NE (p, nullptr);
    EXPECT_TRUE (p->producesMidi());
    CabecaTocando cabeca;
    p->setPlayHead (&cabeca);
    p->prepareToPlay (48000.0, 512);

    for (const bool ligada : { false, true })
    {
        juce::MemoryBlock estado;
        p->getStateInformation (estado);
        const auto novo = comSaidaMidi (estado, ligada);
        ASSERT_GT (novo.getSize(), 0u);
        p->setStateInformation (novo.getData(), int (novo.getSize()));

        std::map<int, int> ligadasPorCanal;
        bool soando[16][128] {};
        int erros = 0;
        juce::AudioBuffer<float> audio (2, 512);
        for (int b = 0; b < 400; ++b) // 4.3 s: two bars and more
        {
            juce::MidiBuffer midi;
            if (b % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, juce::uint8 (100)), 5);
            audio.clear();
            p->processBlock (audio, midi);
            cabeca.amostras += 512;
            for (const auto m : midi)
            {
                const auto msg = m.getMessage();
                if (! msg.isNoteOnOrOff() || m.samplePosition < 0 || m.samplePosition >= 512)
                {
                    ++erros;
                    continue;
                }
                bool& s = soando[msg.getChannel() - 1][msg.getNoteNumber()];
                erros += s == msg.isNoteOn() ? 1 : 0;
                s = msg.isNoteOn();
                if (msg.isNoteOn())
                    ++ligadasPorCanal[msg.getChannel()];
            }
        }
        EXPECT_EQ (erros, 0);
        if (! ligada)
        {
            EXPECT_TRUE (ligadasPorCanal.empty()) << "off: no MIDI out, and the input is not echoed";
            continue;
        }
        for (const int canal : { 10, 2, 3, 4, 5 })
            EXPECT_GT (ligadasPorCanal[canal], 0) << "channel " << canal;
        EXPECT_EQ (ligadasPorCanal[1], 0) << "the input (channel 1) is not echoed";
    }
    p->releaseResources();
    p->setPlayHead (nullptr);
}
