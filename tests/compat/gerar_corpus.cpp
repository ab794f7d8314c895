// Makes the compatibility corpus' own files and its manifest (tests/data/compat/gerar.sh runs it):
//   quibador_corpus escrever DIR SEED_DIR LV2_URI VST3_CLASS_ID
//       the reference settings saved as the plug-in hands them to a host (estado.bin), as a user program file
//       (programa.xml), as a MIDI file export (musica.mid); in SEED_DIR the same as an LV2 preset bundle, a
//       VST3 preset file and a Standalone settings file, for Ardour and the Standalone to open and save again
//   quibador_corpus manifesto DIR VERSION COMMIT ITEM...
//       what this build reads from each item, written to DIR/manifesto.txt
#include "Corpus.h"

#include "processor/Exportacao.h"
#include "processor/Parametros.h"
#include "processor/ProgramasDoUsuario.h"

#include <juce_events/juce_events.h>

#include <iostream>

using namespace quibador;

namespace
{
// Every saved field away from its default, so that a field read under another name or meaning shows.
void referencia (QuibadorProcessor& p)
{
    p.setCurrentProgram (5);
    p.puxarFaixa();
    p.definirParametro (P_BRILHO, 0.81f);
    p.definirParametro (P_ECO, 0.37f);
    p.definirParametro (P_VOLUME, 0.66f);
    p.definirParametro (P_PEGADA, 0.43f);
    Step passos[NUM_PASSOS] {};
    for (int i = 0; i < NUM_PASSOS; ++i)
        passos[i] = Step { uint8_t (i % 3 != 1), int8_t ((i * 5) % 9 - 2), int8_t (i % 4 == 3 ? 1 : 0), uint8_t (i % 6 == 2) };
    p.escreverPassos (passos);
    p.gravar = false;
    p.semAbertura = true;
    p.definirSaidaMidi (true);
    p.definirGroove ({ 0.62f, true, 1 });
    p.maoEsquerda = true;
    p.divisao = 55;
    p.segurarSoEnquanto = true;
    // One's own progression last (moving a selector switches it off).
    const int graus[4] { 0, 3, 4, 5 };
    for (int i = 0; i < 4; ++i)
        p.grausProprios[i] = graus[i];
    p.propria = true;
}

// A VST3 preset file (the SDK's layout: header with the class id, the component's state, the chunk list)
// holding the plug-in's state, for a VST3 host to load.
juce::MemoryBlock presetVst3 (const juce::MemoryBlock& estado, const juce::String& classe)
{
    juce::MemoryOutputStream s;
    s.write ("VST3", 4);
    s.writeInt (1);
    s.write (classe.toRawUTF8(), 32);
    const auto inicio = juce::int64 (48);
    s.writeInt64 (inicio + juce::int64 (estado.getSize()));
    s.write (estado.getData(), estado.getSize());
    s.write ("List", 4);
    s.writeInt (1);
    s.write ("Comp", 4);
    s.writeInt64 (inicio);
    s.writeInt64 (juce::int64 (estado.getSize()));
    return s.getMemoryBlock();
}

// The state as an LV2 preset bundle, as the framework's LV2 wrapper keeps a state (its base64 string).
void presetLv2 (const juce::MemoryBlock& estado, const juce::String& uri, const juce::File& pasta)
{
    pasta.createDirectory();
    const juce::String prefixos = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
    pasta.getChildFile ("manifest.ttl")
        .replaceWithText (prefixos + "<corpus.ttl> a pset:Preset ;\n    lv2:appliesTo <" + uri + "> ;\n    rdfs:seeAlso <corpus.ttl> .\n");
    pasta.getChildFile ("corpus.ttl")
        .replaceWithText (prefixos + "<> a pset:Preset ;\n    lv2:appliesTo <" + uri + "> ;\n    rdfs:label \"CORPUS\" ;\n    state:state [ <"
                          + uri + ":StateString> \"" + estado.toBase64Encoding() + "\" ] .\n");
}

int escrever (const juce::File& pasta, const juce::File& sementes, const juce::String& uri, const juce::String& classeVst3)
{
    pasta.createDirectory();
    QuibadorProcessor p;
    referencia (p);

    juce::MemoryBlock estado;
    p.getStateInformation (estado);
    pasta.getChildFile ("estado.bin").replaceWithData (estado.getData(), estado.getSize());

    // The state read back must be the reference itself.
    QuibadorProcessor lido;
    lido.setStateInformation (estado.getData(), int (estado.getSize()));
    if (corpus::retratar (lido) != corpus::retratar (p))
    {
        std::cerr << "the reference state does not read back as itself\n";
        return 1;
    }

    if (programas::escrever (p.programaAtual ("Corpus 1"), pasta.getChildFile ("programa.xml")) != programas::Problema::nenhum)
    {
        std::cerr << "could not write the program file\n";
        return 1;
    }

    std::string erro;
    if (! exportarMidi (p, PedidoMidi {}, pasta.getChildFile ("musica.mid").getFullPathName().toStdString(), erro))
    {
        std::cerr << "MIDI export: " << erro << "\n";
        return 1;
    }

    // The same state as presets for Ardour to load into each format, and as the Standalone would have saved
    // it, for it to open and save again.
    sementes.createDirectory();
    presetLv2 (estado, uri, sementes.getChildFile ("quibador-corpus.lv2"));
    const auto vst3 = presetVst3 (estado, classeVst3);
    sementes.getChildFile ("CORPUS.vstpreset").replaceWithData (vst3.getData(), vst3.getSize());
    const auto semente = sementes.getChildFile ("semente.settings");
    semente.deleteFile();
    juce::PropertiesFile::Options o;
    juce::PropertiesFile ajustes (semente, o);
    ajustes.setValue ("estado", estado.toBase64Encoding());
    ajustes.setValue ("tempo", 97.0);
    ajustes.setValue ("seguirJack", false);
    return ajustes.save() ? 0 : 1;
}

int manifesto (const juce::File& pasta, const juce::String& versao, const juce::String& commit, const juce::StringArray& itens)
{
    corpus::Manifesto m;
    for (const auto& item : itens)
    {
        QuibadorProcessor p;
        corpus::Retrato extras;
        const auto erro = corpus::carregar (pasta, item, p, extras);
        if (erro.isNotEmpty())
        {
            std::cerr << item << ": " << erro << "\n";
            return 1;
        }
        auto retrato = corpus::retratar (p);
        retrato.insert (retrato.end(), extras.begin(), extras.end());
        m.push_back ({ item, retrato });
    }
    juce::MemoryBlock midi;
    pasta.getChildFile ("musica.mid").loadFileAsData (midi);
    m.push_back ({ "musica.mid", { { "origem", "estado.bin" }, { "compassos", "4" }, { "bpm", "120" }, { "bytes", juce::String (midi.getSize()) } } });

    const auto cabecalho = "# The compatibility corpus' manifest: what version " + versao + " (commit " + commit
                           + ")\n# read from each item. Written by tests/data/compat/gerar.sh; every later build must read the same.\n";
    return pasta.getChildFile ("manifesto.txt").replaceWithText (corpus::escreverManifesto (m, cabecalho)) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (args.size() == 5 && args[0] == "escrever")
        return escrever (juce::File (args[1]), juce::File (args[2]), args[3], args[4]);
    if (args.size() >= 5 && args[0] == "manifesto")
    {
        juce::StringArray itens;
        for (int i = 4; i < args.size(); ++i)
            itens.add (args[i]);
        return manifesto (juce::File (args[1]), args[2], args[3], itens);
    }
    std::cerr << "usage: quibador_corpus escrever DIR SEED_DIR LV2_URI VST3_CLASS_ID | manifesto DIR VERSION COMMIT ITEM...\n";
    return 2;
}
