// The compatibility corpus (tests/data/compat, made by its gerar.sh with the version its manifest names):
// every build reads each saved state, in every form a host, the Standalone or the player keeps it, to the
// same parameters, melody and attributes, and plays the same first bars; the corpus' MIDI export is made
// again byte for byte. A state from a newer version keeps what this one does not know when saved again.
#include "PluginFixture.h"

#include "compat/Corpus.h"
#include "processor/Exportacao.h"

#include <cstring>
#include <map>

namespace
{
const juce::File pastaDoCorpus { QUIBADOR_CORPUS };

juce::MemoryBlock lerBloco (const juce::String& nome)
{
    juce::MemoryBlock m;
    pastaDoCorpus.getChildFile (nome).loadFileAsData (m);
    return m;
}
} // namespace

TEST (Compatibility, EveryItemOfTheCorpusReadsAsItsVersionDid)
{
    const auto manifesto = corpus::lerManifesto (pastaDoCorpus.getChildFile ("manifesto.txt"));
    std::map<juce::String, int> formatos;
    for (const auto& [item, esperado] : manifesto)
    {
        if (item == "musica.mid")
            continue;
        SCOPED_TRACE (item.toStdString());
        QuibadorProcessor p;
        corpus::Retrato lido;
        const auto erro = corpus::carregar (pastaDoCorpus, item, p, lido);
        ASSERT_EQ (erro, juce::String()) << item;
        const auto retrato = corpus::retratar (p);
        lido.insert (lido.begin(), retrato.begin(), retrato.end());

        std::map<juce::String, juce::String> valores (lido.begin(), lido.end());
        for (const auto& [chave, valor] : esperado)
        {
            const auto achado = valores.find (chave);
            ASSERT_NE (achado, valores.end()) << item << ": " << chave << " is no longer read";
            EXPECT_EQ (achado->second, valor) << item << ": " << chave;
        }
        EXPECT_EQ (lido.size(), esperado.size()) << item << ": fields read that the corpus does not know";
        ++formatos[item.fromLastOccurrenceOf (".", false, false)];
    }
    // the state block, the Standalone's settings, a program file, Ardour's LV2 and VST3
    EXPECT_EQ (formatos["bin"], 1);
    EXPECT_EQ (formatos["settings"], 1);
    EXPECT_EQ (formatos["xml"], 1);
    EXPECT_EQ (formatos["ardour#LV2"], 1);
    EXPECT_EQ (formatos["ardour#VST3"], 1);
}

TEST (Compatibility, TheCorpusStateExportsTheSameMidiFile)
{
    QuibadorProcessor p;
    const auto estado = lerBloco ("estado.bin");
    ASSERT_GT (estado.getSize(), 0u);
    p.setStateInformation (estado.getData(), int (estado.getSize()));
    const auto feito = exportarMidi (p, PedidoMidi {}).bytes();
    const auto salvo = lerBloco ("musica.mid");
    ASSERT_EQ (feito.size(), salvo.getSize());
    EXPECT_EQ (std::memcmp (feito.data(), salvo.getData(), feito.size()), 0);
}

TEST (Compatibility, AStateFromANewerVersionKeepsWhatThisOneDoesNotKnow)
{
    // The corpus' state as a later version might write it: a higher format version, an attribute, a child
    // and a parameter this build has never heard of.
    const auto estado = lerBloco ("estado.bin");
    auto xml = juce::AudioProcessor::getXmlFromBinary (estado.getData(), int (estado.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("versaoEstado"), 1) << "the corpus was saved in the state format's version 1";
    xml->setAttribute ("versaoEstado", QuibadorProcessor::VERSAO_ESTADO + 1);
    xml->setAttribute ("futuroModo", "tercinas");
    auto* futuro = xml->createNewChildElement ("FUTURO");
    futuro->setAttribute ("camadas", 3);
    futuro->createNewChildElement ("CAMADA")->setAttribute ("nome", juce::String::fromUTF8 (u8"coração"));
    auto* param = xml->createNewChildElement ("PARAM");
    param->setAttribute ("id", "parametroFuturo");
    param->setAttribute ("value", 0.25);
    juce::MemoryBlock novo;
    juce::AudioProcessor::copyXmlToBinary (*xml, novo);

    QuibadorProcessor p;
    p.setStateInformation (novo.getData(), int (novo.getSize()));
    QuibadorProcessor referencia;
    referencia.setStateInformation (estado.getData(), int (estado.getSize()));
    EXPECT_EQ (corpus::retratar (p), corpus::retratar (referencia)) << "what this build knows reads as before";

    juce::MemoryBlock resalvo;
    p.getStateInformation (resalvo);
    const auto volta = juce::AudioProcessor::getXmlFromBinary (resalvo.getData(), int (resalvo.getSize()));
    ASSERT_NE (volta, nullptr);
    EXPECT_EQ (volta->getStringAttribute ("futuroModo"), "tercinas");
    const auto* futuroVolta = volta->getChildByName ("FUTURO");
    ASSERT_NE (futuroVolta, nullptr);
    EXPECT_TRUE (futuroVolta->isEquivalentTo (futuro, false));
    const auto* paramVolta = volta->getChildByAttribute ("id", "parametroFuturo");
    ASSERT_NE (paramVolta, nullptr);
    EXPECT_DOUBLE_EQ (paramVolta->getDoubleAttribute ("value"), 0.25);
    // Saved by this build, the state says so: its known fields are this version's.
    EXPECT_EQ (volta->getIntAttribute ("versaoEstado"), QuibadorProcessor::VERSAO_ESTADO);

    // And the version this build writes in a fresh state.
    juce::MemoryBlock fresco;
    QuibadorProcessor().getStateInformation (fresco);
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (fresco.getData(), int (fresco.getSize()))->getIntAttribute ("versaoEstado", -1),
               QuibadorProcessor::VERSAO_ESTADO);
}
