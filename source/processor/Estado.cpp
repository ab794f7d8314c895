#include "Programas.h"
#include "QuibadorProcessor.h"

#include <cmath>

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
    copia.setProperty ("seq", seq, nullptr);
    copia.setProperty ("gravar", gravar.load(), nullptr);
    copia.setProperty ("program", programa, nullptr);

    if (const auto xml = copia.createXml())
        copyXmlToBinary (*xml, destino);
}

void QuibadorProcessor::setStateInformation (const void* dados, int tamanho)
{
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
    gravar.exchange (bool (arvore.getProperty ("gravar", true)));
    const auto numeroPrograma = arvore.getProperty ("program", 0).toString().getLargeIntValue();
    programa = int (juce::jlimit<juce::int64> (0, quibador::NUM_PROGRAMAS - 1, numeroPrograma));

    estado.replaceState (arvore);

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
        passo.ativo = partes[0].getIntValue() != 0 ? 1 : 0;
        passo.grau = int8_t (partes[1].getIntValue());
        passo.oitava = int8_t (partes[2].getIntValue());
        passo.liga = partes[3].getIntValue() != 0 ? 1 : 0;
        passos[i].store (passo, std::memory_order_relaxed);
    }
    passosNovos.exchange (true);
}
