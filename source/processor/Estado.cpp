#include "Programas.h"
#include "QuibadorProcessor.h"

#include "../theory/Cifra.h"
#include "../theory/Escalas.h"

#include <cmath>
#include <algorithm>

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
// UTF-8 text) complete, the text valid UTF-8 (the framework's reader trusts it), and elements nested no
// deeper than a real state (a block nested thousands deep would exhaust the recursive reader's stack).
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
    if (! juce::CharPointer_UTF8::isValidString (texto, fim))
        return false;

    int profundidade = 0;
    for (int i = 0; i < fim; ++i)
    {
        if (texto[i] == '<')
        {
            const char seguinte = i + 1 < fim ? texto[i + 1] : '\0';
            if (seguinte == '/')
                --profundidade;
            else if (seguinte != '?' && seguinte != '!' && ++profundidade > 32)
                return false;
        }
        else if (texto[i] == '/' && i + 1 < fim && texto[i + 1] == '>')
        {
            --profundidade;
        }
    }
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

    if (const auto xml = copia.createXml())
        copyXmlToBinary (*xml, destino);
}

void QuibadorProcessor::setStateInformation (const void* dados, int tamanho)
{
    if (! blocoLegivel (dados, tamanho))
        return;
    const auto xml = getXmlFromBinary (dados, tamanho);
    if (xml == nullptr)
        return;
    auto arvore = juce::ValueTree::fromXml (*xml);
    if (! arvore.isValid())
        return;

    // A saved value that is not a number in 0..1 would reach the host as such: keep parameters sane.
    for (auto filho : arvore)
    {
        if (! filho.hasType ("PARAM") || ! filho.hasProperty ("value"))
            continue;
        const double valor = filho.getProperty ("value");
        if (! std::isfinite (valor))
            filho.removeProperty ("value", nullptr);
        else if (valor < 0.0 || valor > 1.0)
            filho.setProperty ("value", juce::jlimit (0.0, 1.0, valor), nullptr);
    }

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
