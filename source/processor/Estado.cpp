#include "Programas.h"
#include "QuibadorProcessor.h"
#include "Utf8.h"

#include "../theory/Cifra.h"
#include "../theory/Escalas.h"

#include <cmath>
#include <algorithm>
#include <string>
#include <unordered_set>

namespace
{
// The framework's lenient integer reading, as it reads: leading blanks, an optional "-", then digits
// (anything else ends the number; a "+" or no digits reads as 0), accumulated modulo 2^32. Done in
// unsigned arithmetic so that a huge or negated number wraps the same way without undefined behaviour.
int32_t inteiroLeniente (const juce::String& texto)
{
    auto c = texto.getCharPointer().findEndOfWhitespace();
    const bool negativo = *c == '-';
    if (negativo)
        ++c;
    uint32_t valor = 0;
    while (c.isDigit())
        valor = valor * 10u + uint32_t (c.getAndAdvance() - '0');
    return static_cast<int32_t> (negativo ? 0u - valor : valor);
}

// A saved bool as the framework reads one: a non-zero number, "true" or "yes".
bool lerBool (const juce::String& texto)
{
    const auto t = texto.trim();
    return inteiroLeniente (t) != 0 || t.equalsIgnoreCase ("true") || t.equalsIgnoreCase ("yes");
}

// Whether a saved block can be read safely and whole: the framework's layout (magic number, text length,
// UTF-8 text) complete, the text valid UTF-8 (the framework's reader trusts it), elements nested no
// deeper than a real state (a block nested thousands deep would exhaust the recursive reader's stack),
// no processing instruction but the XML declaration first (the framework's reader loops forever on one
// followed by text inside an element), and no number with an exponent longer than any double's.
bool blocoLegivel (const void* dados, int tamanho)
{
    if (dados == nullptr || tamanho <= 8)
        return false;
    const auto* bytes = static_cast<const char*> (dados);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return false;
    const auto comprimento = int (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (comprimento <= 0 || comprimento > tamanho - 8)
        return false;
    const auto* texto = bytes + 8;
    const int fim = int (std::find (texto, texto + comprimento, '\0') - texto);
    if (! quibador::utf8Valido (texto, size_t (fim)) || ! quibador::soEntidadesDoXml (texto, size_t (fim)))
        return false;

    int profundidade = 0;
    bool primeira = true;
    for (int i = 0; i < fim; ++i)
    {
        if (texto[i] == '<')
        {
            const char seguinte = i + 1 < fim ? texto[i + 1] : '\0';
            if (seguinte == '?' && ! primeira)
                return false;
            primeira = false;
            if (seguinte == '/')
                --profundidade;
            else if (seguinte != '?' && seguinte != '!' && ++profundidade > 32)
                return false;
        }
        else if (texto[i] == '/' && i + 1 < fim && texto[i + 1] == '>')
        {
            --profundidade;
        }
        else if ((texto[i] == 'e' || texto[i] == 'E') && i > 0 && (juce::CharacterFunctions::isDigit (texto[i - 1]) || texto[i - 1] == '.'))
        {
            // A number's exponent of more digits than a double's ever needs: the framework's number
            // reading would overflow its integer.
            int j = i + 1;
            if (j < fim && (texto[j] == '+' || texto[j] == '-'))
                ++j;
            int digitos = 0;
            for (; j < fim && juce::CharacterFunctions::isDigit (texto[j]); ++j)
                ++digitos;
            if (digitos > 8)
                return false;
        }
    }
    return true;
}

// No element names an attribute twice: XML forbids it, and the framework then reads one value into the
// parameter and saves the other.
bool atributosUnicos (const juce::XmlElement& elemento)
{
    std::unordered_set<std::string> nomes;
    for (int i = 0; i < elemento.getNumAttributes(); ++i)
        if (! nomes.insert (elemento.getAttributeName (i).toStdString()).second)
            return false;
    for (const auto* filho : elemento.getChildIterator())
        if (! atributosUnicos (*filho))
            return false;
    return true;
}
} // namespace

void QuibadorProcessor::getStateInformation (juce::MemoryBlock& destino)
{
    auto copia = estado.copyState();

    juce::String seq;
    for (const auto& atomico : passos)
    {
        const auto passo = atomico.load (std::memory_order_relaxed);
        seq << int (passo.ativo) << "," << int (passo.grau) << "," << int (passo.oitava) << ","
            << int (passo.liga) << ";";
    }
    // The format's version, so that a later build knows what wrote it. Attributes and children this build
    // does not know (written by a newer one) stay in the tree and are saved again as they came.
    copia.setProperty ("versaoEstado", VERSAO_ESTADO, nullptr);
    copia.setProperty ("seq", seq, nullptr);
    copia.setProperty ("gravar", gravar.load(), nullptr);
    copia.setProperty ("program", programa, nullptr);
    copia.setProperty ("apresentado", semAbertura.load(), nullptr);
    copia.setProperty ("saidaMidi", saidaMidiLigada.load(), nullptr);
    const auto g = groove();
    copia.setProperty ("swing", g.swing, nullptr);
    copia.setProperty ("gradeSwing", g.colcheias ? 8 : 16, nullptr);
    copia.setProperty ("sentir", g.sentir, nullptr);
    copia.setProperty ("maoEsquerda", maoEsquerda.load(), nullptr);
    copia.setProperty ("divisao", divisao.load(), nullptr);
    copia.setProperty ("segurarSoEnquanto", segurarSoEnquanto.load(), nullptr);
    // One's own progression is kept also when off, so that it comes back as it was.
    juce::String propriaTexto;
    for (int i = 0; i < 4; ++i)
        propriaTexto << (i > 0 ? "," : "") << int (grausProprios[i].load() + 1);
    copia.setProperty ("propria", propria.load(), nullptr);
    copia.setProperty ("grausProprios", propriaTexto, nullptr);
    // MIDI learn: only a state that uses it says so.
    if (const auto mapas = controlesMidi.texto(); ! mapas.empty())
        copia.setProperty ("midiAprendido", juce::String (mapas), nullptr);
    else
        copia.removeProperty ("midiAprendido", nullptr);

    if (const auto xml = copia.createXml())
        copyXmlToBinary (*xml, destino);
}

void QuibadorProcessor::setStateInformation (const void* dados, int tamanho)
{
    if (! blocoLegivel (dados, tamanho))
        return;
    const auto xml = getXmlFromBinary (dados, tamanho);
    if (xml == nullptr || ! atributosUnicos (*xml))
        return;
    auto arvore = juce::ValueTree::fromXml (*xml);
    if (! arvore.isValid())
        return;

    // Every parameter gets one entry with a number in 0..1: a saved value that is not one would reach the
    // host as such, and one missing (no value, or no entry at all) takes the default. Each is written as a
    // number, so that the next save holds every value (the framework writes back only values that change);
    // of entries repeated for one parameter the last is kept (the one the framework would apply last).
    int ultimaEntrada[quibador::NUM_PARAMS];
    std::fill (std::begin (ultimaEntrada), std::end (ultimaEntrada), -1);
    const auto indiceDe = [] (const juce::ValueTree& filho) {
        if (! filho.hasType ("PARAM"))
            return -1;
        const auto id = filho.getProperty ("id").toString();
        for (int i = 0; i < quibador::NUM_PARAMS; ++i)
            if (id == quibador::PARAMS[i].id)
                return i;
        return -1;
    };
    for (int c = 0; c < arvore.getNumChildren(); ++c)
        if (const int i = indiceDe (arvore.getChild (c)); i >= 0)
            ultimaEntrada[i] = c;
    for (int c = arvore.getNumChildren(); --c >= 0;)
    {
        auto filho = arvore.getChild (c);
        const int i = indiceDe (filho);
        if (i < 0)
            continue;
        if (ultimaEntrada[i] != c)
        {
            arvore.removeChild (c, nullptr);
            continue;
        }
        const double valor = filho.getProperty ("value", quibador::PARAMS[i].padrao);
        filho.setProperty ("value", std::isfinite (valor) ? juce::jlimit (0.0, 1.0, valor) : double (quibador::PARAMS[i].padrao), nullptr);
    }
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
        if (ultimaEntrada[i] < 0)
            arvore.appendChild (juce::ValueTree ("PARAM", { { "id", quibador::PARAMS[i].id }, { "value", double (quibador::PARAMS[i].padrao) } }),
                                nullptr);

    const auto seq = arvore.getProperty ("seq").toString();
    gravar.exchange (lerBool (arvore.getProperty ("gravar", true).toString()));
    programa = juce::jlimit (0, quibador::NUM_PROGRAMAS - 1, inteiroLeniente (arvore.getProperty ("program", 0).toString()));
    // States saved before this attribute existed leave the intro as it was.
    if (lerBool (arvore.getProperty ("apresentado", false).toString()))
        semAbertura = true;
    // Live MIDI out: a state saved without it leaves it off.
    saidaMidiLigada.store (lerBool (arvore.getProperty ("saidaMidi", false).toString()));
    // The groove: a state saved without it, or with a value that is not one, plays straight.
    const double swingSalvo = arvore.getProperty ("swing", 0.5);
    const int sentirSalvo = inteiroLeniente (arvore.getProperty ("sentir", 0).toString());
    swing.store (std::isfinite (swingSalvo) && swingSalvo >= 0.5 && swingSalvo <= 0.75 ? float (swingSalvo) : 0.5f);
    swingEmColcheias.store (inteiroLeniente (arvore.getProperty ("gradeSwing", 16).toString()) == 8);
    sentir.store (sentirSalvo >= 0 && sentirSalvo < quibador::Quibador::NUM_SENTIR ? sentirSalvo : 0);

    // The left hand and one's own progression; a state without them (or with a bad value) gets the
    // defaults: off, split at middle C, latched, the default program's progression.
    maoEsquerda.store (lerBool (arvore.getProperty ("maoEsquerda", false).toString()));
    segurarSoEnquanto.store (lerBool (arvore.getProperty ("segurarSoEnquanto", false).toString()));
    {
        const auto texto = arvore.getProperty ("divisao", 60).toString().trim();
        const int d = inteiroLeniente (texto);
        divisao.store (texto.containsOnly ("0123456789") && texto.isNotEmpty() && d >= 0 && d <= 127 ? d : 60);
    }
    int32_t graus[4] { 0, 5, 2, 6 };
    const bool grausBons = quibador::lerGraus (arvore.getProperty ("grausProprios", "").toString().toRawUTF8(), graus);
    if (! grausBons)
        std::copy (std::begin (quibador::PROGRESSOES[0].graus), std::end (quibador::PROGRESSOES[0].graus), graus);

    // The controllers' mappings; an entry that cannot be read is skipped, the rest of the state is not
    // affected by it.
    controlesMidi.lerTexto (arvore.getProperty ("midiAprendido", "").toString().toStdString());

    estado.replaceState (arvore);
    ++trocasDePrograma;
    // A restored state is a new start: the editor's history no longer applies.
    historico.limpar();

    // After the parameters (moving the progression selector switches one's own off).
    for (int i = 0; i < 4; ++i)
        grausProprios[i].store (graus[i]);
    propria.store (grausBons && lerBool (arvore.getProperty ("propria", false).toString()));

    // "ativo,grau,oitava,liga;" per step; a group that is not four numbers leaves its step alone.
    int inicio = 0;
    for (int i = 0; i < quibador::NUM_PASSOS && inicio <= seq.length(); ++i)
    {
        int fim = seq.indexOfChar (inicio, ';');
        if (fim < 0)
            fim = seq.length();
        const auto grupo = seq.substring (inicio, fim);
        inicio = fim + 1;

        juce::StringArray partes;
        partes.addTokens (grupo, ",", "");
        if (partes.size() != 4)
            continue;
        quibador::Step passo;
        passo.ativo = inteiroLeniente (partes[0]) != 0 ? 1 : 0;
        passo.grau = int8_t (inteiroLeniente (partes[1]));
        passo.oitava = int8_t (inteiroLeniente (partes[2]));
        passo.liga = inteiroLeniente (partes[3]) != 0 ? 1 : 0;
        passos[i].store (passo, std::memory_order_relaxed);
    }
    passosNovos.exchange (true);
}
