/*
 * Loads items of the compatibility corpus into a processor and turns what the processor then holds
 * into ordered key/value text. carregar picks a reader by the item's extension, and each reader
 * ends in setStateInformation or carregarPrograma; estadoNoArdour pulls the state block out of an
 * Ardour session for the LV2 or VST3 track. retratar reads every saved field first and then
 * renders the first bars to fingerprint the sound. lerManifesto and escreverManifesto move those
 * key/value lists to and from "[item]" sections, so a fresh build's result can be compared as text
 * with a stored one.
 */
#include "Corpus.h"

#include "processor/Parametros.h"
#include "processor/ProgramasDoUsuario.h"

#include "../../tools/host/HostOffline.h"

#include <cstring>

namespace corpus
{
namespace
{
// A fixed count of nine decimals makes the same value always give the same text, so fields compare
// as strings.
juce::String numero (double v) { return juce::String (v, 9); }

// The plug-in's state block inside an Ardour session: the LV2 state Ardour saved with lilv (a Turtle file
// in the session's plugins folder, the block as the wrapper's base64 string), or the VST3 component state
// Ardour keeps in the session file itself (base64 of the stream the wrapper wrote).
juce::String estadoNoArdour (const juce::File& sessao, const juce::String& faixa, juce::MemoryBlock& bloco);
} // namespace

std::pair<juce::String, float> somDosPrimeirosCompassos (QuibadorProcessor& processador)
{
    constexpr double TAXA = 48000.0;
    constexpr int BLOCO = 512;
    // 4 bars × 4 beats × 0.5 s per beat at 120 BPM × 48000 = 384000 samples.
    const int amostras = int (4 * 4 * 60.0 / 120.0 * TAXA);
    juce::AudioBuffer<float> saida (2, amostras);
    {
        // The host lives only in this scope, so rendering is over before the buffer is read.
        HostOffline host (processador, TAXA, BLOCO);
        host.bpm = 120.0;
        host.tocando = true;
        host.renderizar (saida, 0, amostras, BLOCO);
    }
    // FNV-1a with the 64-bit offset basis and prime, fed each sample's four bytes, low byte first,
    // channel 0 then channel 1.
    uint64_t h = 1469598103934665603ull;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < amostras; ++i)
        {
            uint32_t bits;
            const float x = saida.getSample (c, i);
            // Hashing the raw bits rather than the value means any bit change counts, including
            // -0.0 against 0.0.
            std::memcpy (&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b)
                h = (h ^ ((bits >> (8 * b)) & 0xFFu)) * 1099511628211ull;
        }
    // The cast to int64 lets toHexString take the hash, and padding keeps it at 16 digits; the
    // peak is taken over both channels.
    return { juce::String::toHexString (juce::int64 (h)).paddedLeft ('0', 16), saida.getMagnitude (0, amostras) };
}

Retrato retratar (QuibadorProcessor& p)
{
    Retrato r;
    // Parameters come in PARAMS order, keyed by their ids.
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
        r.emplace_back ("param." + juce::String (quibador::PARAMS[i].id), numero (p.valores[i]->load()));
    juce::String seq;
    for (const auto& passo : p.passos)
    {
        const auto s = passo.load();
        // One "ativo,grau,oitava,liga;" group per step, so a step {1, -2, 0, 0} is written
        // "1,-2,0,0;".
        seq << int (s.ativo) << "," << int (s.grau) << "," << int (s.oitava) << "," << int (s.liga) << ";";
    }
    r.emplace_back ("melodia", seq);
    r.emplace_back ("programa", juce::String (p.getCurrentProgram()));
    r.emplace_back ("gravar", juce::String (int (p.gravar.load())));
    r.emplace_back ("semAbertura", juce::String (int (p.semAbertura.load())));
    r.emplace_back ("saidaMidi", juce::String (int (p.saidaMidi())));
    const auto g = p.groove();
    r.emplace_back ("groove.swing", numero (g.swing));
    r.emplace_back ("groove.colcheias", juce::String (int (g.colcheias)));
    r.emplace_back ("groove.sentir", juce::String (g.sentir));
    r.emplace_back ("maoEsquerda", juce::String (int (p.maoEsquerda.load())));
    r.emplace_back ("divisao", juce::String (p.divisao.load()));
    r.emplace_back ("segurarSoEnquanto", juce::String (int (p.segurarSoEnquanto.load())));
    r.emplace_back ("propria", juce::String (int (p.propria.load())));
    juce::String graus;
    for (int i = 0; i < 4; ++i)
        graus << (i > 0 ? "," : "") << p.grausProprios[i].load();
    r.emplace_back ("grausProprios", graus);
    // The sound is rendered last, after every field has been read.
    const auto [hash, pico] = somDosPrimeirosCompassos (p);
    r.emplace_back ("som.hash", hash);
    r.emplace_back ("som.pico", numero (pico));
    return r;
}

juce::String carregar (const juce::File& pasta, const juce::String& item, QuibadorProcessor& p, Retrato& extras)
{
    // "s/x.ardour#LV2" gives the path "s/x.ardour"; an item without "#" is all path.
    const auto caminho = item.upToFirstOccurrenceOf ("#", false, false);
    const auto arquivo = pasta.getChildFile (caminho);
    if (! arquivo.existsAsFile())
        return "missing " + arquivo.getFullPathName();

    if (caminho.endsWith (".bin"))
    {
        juce::MemoryBlock bloco;
        if (! arquivo.loadFileAsData (bloco))
            return "unreadable";
        // Nothing checks the block here; a block read wrongly shows up later as fields that
        // differ.
        p.setStateInformation (bloco.getData(), int (bloco.getSize()));
        return {};
    }
    if (caminho.endsWith (".settings"))
    {
        // The Standalone's settings: the framework's properties file, the state in base64 under "estado".
        juce::PropertiesFile::Options o;
        juce::PropertiesFile ajustes (arquivo, o);
        if (! ajustes.isValidFile() || ! ajustes.containsKey ("estado"))
            return "not a settings file with a state";
        juce::MemoryBlock bloco;
        if (! bloco.fromBase64Encoding (ajustes.getValue ("estado")))
            return "the state is not base64";
        p.setStateInformation (bloco.getData(), int (bloco.getSize()));
        // Absent keys are recorded as -1 and true, so a missing key still shows as a value.
        extras.emplace_back ("standalone.tempo", numero (ajustes.getDoubleValue ("tempo", -1.0)));
        extras.emplace_back ("standalone.seguirJack", juce::String (int (ajustes.getBoolValue ("seguirJack", true))));
        return {};
    }
    if (caminho.endsWith (".ardour"))
    {
        juce::MemoryBlock bloco;
        // The text after "#" names the track, and it is empty when the item has no "#".
        const auto erro = estadoNoArdour (arquivo, item.fromFirstOccurrenceOf ("#", false, false), bloco);
        if (erro.isNotEmpty())
            return erro;
        p.setStateInformation (bloco.getData(), int (bloco.getSize()));
        return {};
    }
    if (caminho.endsWith (".xml"))
    {
        programas::Programa programa;
        const auto problema = programas::ler (arquivo, programa);
        if (problema != programas::Problema::nenhum)
            return programas::describe (problema);
        p.carregarPrograma (programa);
        extras.emplace_back ("programa.nome", programa.nome);
        return {};
    }
    return "unknown kind of item";
}

namespace
{
juce::String estadoNoArdour (const juce::File& sessao, const juce::String& faixa, juce::MemoryBlock& bloco)
{
    const auto xml = juce::XmlDocument::parse (sessao);
    if (xml == nullptr)
        return "the session does not parse";
    // The MIDI track of that name, and its instrument (the plug-in processor inside the route).
    const juce::XmlElement* processador = nullptr;
    // Every route with the track's name is scanned, and the last processor that matches wins. A
    // processor matches when its type equals the lowercased name or when it has a child element of
    // that name.
    if (auto* rotas = xml->getChildByName ("Routes"))
        for (auto* rota : rotas->getChildWithTagNameIterator ("Route"))
            if (rota->getStringAttribute ("name") == faixa)
                for (auto* p : rota->getChildWithTagNameIterator ("Processor"))
                    if (p->getStringAttribute ("type") == faixa.toLowerCase() || p->getChildByName (faixa) != nullptr)
                        processador = p;
    if (processador == nullptr)
        return "no " + faixa + " instrument in the session";

    // Any track name other than "LV2" takes the VST3 path below.
    if (faixa == "LV2")
    {
        // <lv2 ... template-dir="..." state-dir="stateN"/>: plugins/<id>/stateN/state.ttl
        const auto* lv2 = processador->getChildByName ("lv2");
        if (lv2 == nullptr)
            return "no lv2 node";
        const auto estadoDir = lv2->getStringAttribute ("state-dir");
        const auto id = processador->getStringAttribute ("id");
        // e.g. plugins/<processor id>/<state-dir>/state.ttl beside the session file.
        const auto ttl = sessao.getParentDirectory().getChildFile ("plugins").getChildFile (id).getChildFile (estadoDir).getChildFile ("state.ttl");
        if (! ttl.existsAsFile())
            return "no LV2 state file " + ttl.getFullPathName();
        // The wrapper keeps the block as one string property, base64 in a Turtle literal.
        const auto texto = ttl.loadFileAsString();
        const int chave = texto.indexOf ("StateString>");
        if (chave < 0)
            return "no state string in " + ttl.getFileName();
        // The literal is taken between the first quote after the key and the next one; base64 has
        // no quotes, so the value cannot end early.
        const int abre = texto.indexOf (chave, "\"");
        const int fecha = texto.indexOf (abre + 1, "\"");
        if (abre < 0 || fecha < 0)
            return "the state string does not parse";
        if (! bloco.fromBase64Encoding (texto.substring (abre + 1, fecha).trim()))
            return "the LV2 state string is not base64";
        return {};
    }

    // VST3: Ardour keeps the component's state as a VST3 preset file in base64 (<vst3><chunk>): a 48-byte
    // header (magic, version, class id, where the chunk list is), then the component's stream, which is the
    // plug-in's block followed by the framework's own data.
    const auto* vst3 = processador->getChildByName ("vst3");
    const auto* chunk = vst3 != nullptr ? vst3->getChildByName ("chunk") : nullptr;
    if (chunk == nullptr)
        return "no VST3 chunk in the session";
    juce::MemoryBlock preset;
    {
        juce::MemoryOutputStream saida (preset, false);
        if (! juce::Base64::convertFromBase64 (saida, chunk->getAllSubText().trim()))
            return "the VST3 chunk is not base64";
    }
    // 4 bytes of magic, 4 of version, 32 of class id and 8 for the chunk-list offset, as
    // presetVst3 writes them.
    constexpr size_t CABECALHO = 48;
    // Using "<=" also rejects a header with no state after it.
    if (preset.getSize() <= CABECALHO || std::memcmp (preset.getData(), "VST3", 4) != 0)
        return "the VST3 chunk is not a preset file";
    // Everything after the header is passed on, including any trailing data.
    bloco.replaceAll (static_cast<const char*> (preset.getData()) + CABECALHO, preset.getSize() - CABECALHO);
    return {};
}
} // namespace

Manifesto lerManifesto (const juce::File& arquivo)
{
    Manifesto m;
    juce::StringArray linhas;
    arquivo.readLines (linhas);
    for (const auto& linha : linhas)
    {
        // Only a "#" in the first column makes a comment line; blank lines are skipped.
        if (linha.startsWith ("#") || linha.trim().isEmpty())
            continue;
        // Key lines before the first section are dropped. The split is at the first "=", so a
        // value may itself contain "=".
        if (linha.startsWith ("[") && linha.endsWith ("]"))
            m.push_back ({ linha.substring (1, linha.length() - 1), {} });
        else if (! m.empty() && linha.contains ("="))
            m.back().second.emplace_back (linha.upToFirstOccurrenceOf ("=", false, false),
                                          linha.fromFirstOccurrenceOf ("=", false, false));
    }
    return m;
}

juce::String escreverManifesto (const Manifesto& manifesto, const juce::String& cabecalho)
{
    // The header is written as given; it reads back only if each of its lines starts with "#".
    juce::String texto = cabecalho;
    for (const auto& [item, retrato] : manifesto)
    {
        // Each section begins with a blank line, which lerManifesto skips.
        texto << "\n[" << item << "]\n";
        for (const auto& [chave, valor] : retrato)
            texto << chave << "=" << valor << "\n";
    }
    return texto;
}
} // namespace corpus
