/*
 * Records the player's undo history as pairs of whole-state snapshots (Instantaneo) handed to
 * juce::UndoManager. comecar keeps the "before" snapshot of a channel and concluir takes the
 * "after" snapshot; if the two differ, concluir pushes one Passo holding both. Undo and redo call
 * aplicar, which writes back only the fields that differ between the pair. A clear request from
 * limpar, made on any thread, is served by atender at the start of every call that touches the
 * manager or an open snapshot.
 */
#include "Historico.h"
#include "QuibadorProcessor.h"

#include <algorithm>
#include <cstring>

namespace
{
bool mesmoPasso (const quibador::Step& a, const quibador::Step& b)
{
    return a.ativo == b.ativo && a.grau == b.grau && a.oitava == b.oitava && a.liga == b.liga;
}

bool mesmaMelodia (const Instantaneo& a, const Instantaneo& b)
{
    return std::equal (std::begin (a.passos), std::end (a.passos), std::begin (b.passos), mesmoPasso);
}

bool mesmaPropria (const Instantaneo& a, const Instantaneo& b)
{
    return a.propria == b.propria && std::equal (std::begin (a.grausProprios), std::end (a.grausProprios), std::begin (b.grausProprios));
}

// One step of the history: the state before and after an action.
struct Passo : juce::UndoableAction
{
    Passo (Historico& h, const Instantaneo& a, const Instantaneo& d) : historico (h), antes (a), depois (d) {}

    // The action has already been done when it is recorded: only a redo applies it.
    bool perform() override
    {
        // The UndoManager calls perform once while recording, with feito still false, so the
        // action already done is not applied a second time; every later call is a redo, which
        // writes depois wherever it differs from antes.
        if (feito)
            historico.aplicar (depois, antes);
        feito = true;
        return true;
    }
    bool undo() override
    {
        historico.aplicar (antes, depois);
        return true;
    }
    int getSizeInUnits() override { return 1; }

    Historico& historico;
    Instantaneo antes, depois;
    bool feito = false;
};
} // namespace

// For example, 0.0f and -0.0f are equal under == but differ here, so a parameter moved from one to
// the other still makes a step.
bool Instantaneo::operator== (const Instantaneo& outro) const
{
    // Bit for bit: a parameter set back must be the very value it had.
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
        if (std::memcmp (&valores[i], &outro.valores[i], sizeof (float)) != 0)
            return false;
    return programa == outro.programa && mesmaMelodia (*this, outro) && std::memcmp (&swing, &outro.swing, sizeof (float)) == 0
           && swingEmColcheias == outro.swingEmColcheias && sentir == outro.sentir && mesmaPropria (*this, outro)
           && maoEsquerda == outro.maoEsquerda && segurarSoEnquanto == outro.segurarSoEnquanto && divisao == outro.divisao;
}

Historico::Historico (QuibadorProcessor& p) : processador (p) {}

Instantaneo Historico::fotografar() const
{
    Instantaneo f;
    processador.lerParametros (f.valores);
    processador.copiarPassos (f.passos);
    f.programa = processador.getCurrentProgram();
    const auto g = processador.groove();
    f.swing = g.swing;
    f.swingEmColcheias = g.colcheias;
    f.sentir = g.sentir;
    f.propria = processador.propria.load();
    for (int i = 0; i < 4; ++i)
        f.grausProprios[i] = processador.grausProprios[i].load();
    f.maoEsquerda = processador.maoEsquerda.load();
    f.segurarSoEnquanto = processador.segurarSoEnquanto.load();
    f.divisao = processador.divisao.load();
    return f;
}

void Historico::atender()
{
    // exchange reads and resets the flag in one step, so each request is served once; open
    // snapshots are dropped too, so a gesture begun before a restore cannot end in a step measured
    // against the old state.
    if (pedidoDeLimpar.exchange (false))
    {
        gerente.clearUndoHistory();
        for (auto& a : antes)
            a.reset();
    }
}

void Historico::comecar (Canal canal)
{
    comecar (canal, fotografar());
}

void Historico::comecar (Canal canal, const Instantaneo& antesDele)
{
    atender();
    antes[canal] = antesDele;
}

bool Historico::concluir (Canal canal, const juce::String& nome)
{
    atender();
    if (! antes[canal])
        return false;
    auto de = *antes[canal];
    antes[canal].reset();
    const auto para = fotografar();
    // Example: a knob moved during a take. de takes the knob's new value from para, so the melody
    // is the only difference left, and it is all that an undo sets back.
    if (canal == TOMADA)
    {
        // Only the melody: whatever else changed meanwhile is a step of its own or the host's.
        auto so = para;
        std::copy (std::begin (de.passos), std::end (de.passos), std::begin (so.passos));
        de = so;
    }
    if (de == para)
        return false;
    gerente.beginNewTransaction (nome);
    return gerente.perform (new Passo (*this, de, para));
}

void Historico::aplicar (const Instantaneo& alvo, const Instantaneo& de)
{
    // Only parameters whose bits differ are written, each inside a change gesture, so fields this
    // step did not change are left untouched.
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
        if (std::memcmp (&alvo.valores[i], &de.valores[i], sizeof (float)) != 0)
            processador.definirParametro (i, alvo.valores[i]);
    if (! mesmaMelodia (alvo, de))
        processador.escreverPassos (alvo.passos);
    if (alvo.programa != de.programa)
        processador.definirNumeroDoPrograma (alvo.programa);
    if (std::memcmp (&alvo.swing, &de.swing, sizeof (float)) != 0 || alvo.swingEmColcheias != de.swingEmColcheias || alvo.sentir != de.sentir)
        processador.definirGroove ({ alvo.swing, alvo.swingEmColcheias, alvo.sentir });
    if (! mesmaPropria (alvo, de) || alvo.maoEsquerda != de.maoEsquerda || alvo.segurarSoEnquanto != de.segurarSoEnquanto
        || alvo.divisao != de.divisao)
    {
        for (int i = 0; i < 4; ++i)
            processador.grausProprios[i].store (alvo.grausProprios[i]);
        processador.propria.store (alvo.propria);
        processador.maoEsquerda.store (alvo.maoEsquerda);
        processador.segurarSoEnquanto.store (alvo.segurarSoEnquanto);
        processador.divisao.store (alvo.divisao);
        processador.marcarAlterado();
    }
}

bool Historico::desfazer()
{
    // Every query serves a pending clear first, so right after a host restore podeDesfazer returns
    // false and the step names are empty.
    atender();
    return gerente.undo();
}

bool Historico::refazer()
{
    atender();
    return gerente.redo();
}

bool Historico::podeDesfazer()
{
    atender();
    return gerente.canUndo();
}

bool Historico::podeRefazer()
{
    atender();
    return gerente.canRedo();
}

juce::String Historico::nomeDesfazer()
{
    atender();
    return gerente.getUndoDescription();
}

juce::String Historico::nomeRefazer()
{
    atender();
    return gerente.getRedoDescription();
}

int Historico::numPassos()
{
    atender();
    return gerente.getUndoDescriptions().size();
}
