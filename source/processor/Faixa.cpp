#include "Programas.h"
#include "QuibadorProcessor.h"

#include "../theory/Seletor.h"

int QuibadorProcessor::getNumPrograms() { return quibador::NUM_PROGRAMAS; }
int QuibadorProcessor::getCurrentProgram() { return programa; }
void QuibadorProcessor::changeProgramName (int, const juce::String&) {}

const juce::String QuibadorProcessor::getProgramName (int indice)
{
    if (indice == 0)
        return juce::String::fromUTF8 (quibador::NOME_PADRAO);
    if (indice >= 1 && indice <= quibador::NUM_PRESETS)
        return juce::String::fromUTF8 (quibador::PRESETS[indice - 1].nome);
    return {};
}

void QuibadorProcessor::definirParametro (int indice, float valor)
{
    if (auto* parametro = estado.getParameter (quibador::PARAMS[indice].id))
    {
        parametro->beginChangeGesture();
        parametro->setValueNotifyingHost (valor);
        parametro->endChangeGesture();
    }
}

// A program's sound: the fifteen level, sound and effect parameters. The track stays as it is.
void QuibadorProcessor::setCurrentProgram (int indice)
{
    if (indice < 0 || indice >= quibador::NUM_PROGRAMAS)
        return;
    programa = indice;
    ++trocasDePrograma;
    for (int i = 0; i < quibador::NUM_SOM; ++i)
        definirParametro (i, indice == 0 ? quibador::PARAMS[i].padrao : quibador::PRESETS[indice - 1].som[i]);
}

// The current program's track: six selectors and the melody. Same program, same result.
void QuibadorProcessor::puxarFaixa()
{
    using namespace quibador;
    const bool padrao = programa == 0;
    const int32_t* faixa = padrao ? FAIXA_PADRAO : PRESETS[programa - 1].faixa;
    for (const auto p : PARAMETROS_FAIXA)
        definirParametro (p, valorSeletor (*faixa++, opcoes (p)));
    // The program's own progression, not one's own.
    propria.store (false);

    Step melodia[NUM_PASSOS] {};
    lerMelodia (padrao ? MELODIA_PADRAO : PRESETS[programa - 1].melodia, melodia);
    escreverPassos (melodia);
    // The factory tracks play straight.
    swing.store (0.5f);
    swingEmColcheias.store (false);
    sentir.store (0);
}

int QuibadorProcessor::decretar()
{
    semente = quibador::misturarSemente (semente, juce::Time::getMillisecondCounter());
    quibador::Step melodia[quibador::NUM_PASSOS] {};
    quibador::decretar (melodia, semente);
    escreverPassos (melodia);
    return quibador::numeroDecreto (semente);
}

void QuibadorProcessor::definirNumeroDoPrograma (int indice)
{
    if (indice >= 0 && indice < quibador::NUM_PROGRAMAS)
        programa = indice;
}

programas::Programa QuibadorProcessor::programaAtual (const juce::String& nome) const
{
    programas::Programa p;
    p.nome = nome;
    for (int i = 0; i < quibador::NUM_SOM; ++i)
        p.som[i] = valores[i]->load();
    for (int i = 0; i < quibador::NUM_FAIXA; ++i)
        p.faixa[i] = valores[quibador::PARAMETROS_FAIXA[i]]->load();
    copiarPassos (p.passos);
    const auto g = groove();
    p.swing = g.swing;
    p.swingEmColcheias = g.colcheias;
    p.sentir = g.sentir;
    p.propria = propria.load();
    for (int i = 0; i < 4; ++i)
        p.grausProprios[i] = grausProprios[i].load();
    return p;
}

// As selecting a program and pulling its track: the sound, then the six selectors, then the melody.
void QuibadorProcessor::carregarPrograma (const programas::Programa& p)
{
    for (int i = 0; i < quibador::NUM_SOM; ++i)
        definirParametro (i, p.som[i]);
    for (int i = 0; i < quibador::NUM_FAIXA; ++i)
        definirParametro (quibador::PARAMETROS_FAIXA[i], p.faixa[i]);
    // After the selectors (moving the progression's switches one's own off).
    for (int i = 0; i < 4; ++i)
        grausProprios[i].store (p.grausProprios[i]);
    propria.store (p.propria);
    definirGroove ({ p.swing, p.swingEmColcheias, p.sentir });
    escreverPassos (p.passos);
}
