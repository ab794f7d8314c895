#pragma once

#include "Parametros.h"

#include "../theory/Melodia.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <optional>

class QuibadorProcessor;

// What the player's history sees: the 23 parameters, the melody, the program number, the groove, one's own
// progression and the left hand's switches.
struct Instantaneo
{
    float valores[quibador::NUM_PARAMS] {};
    quibador::Step passos[quibador::NUM_PASSOS] {};
    int32_t programa = 0;
    float swing = 0.5f;
    bool swingEmColcheias = false;
    int32_t sentir = 0;
    bool propria = false;
    int32_t grausProprios[4] {};
    bool maoEsquerda = false, segurarSoEnquanto = false;
    int32_t divisao = 60;

    bool operator== (const Instantaneo& outro) const;
    bool operator!= (const Instantaneo& outro) const { return ! (*this == outro); }
};

// The undo and redo history of what the player does in the editor: each action (a step edit, a decree, a
// pull, a recording take, a program load, a knob or selector gesture) is one step, kept by the framework's
// UndoManager as the difference it made. A step undone sets back only what that action changed, so that an
// undone knob gesture leaves the melody alone and an undone take leaves the knobs. Lives with the processor
// and runs on the message thread only; a host's restore of the state asks for it to be cleared (`limpar`,
// any thread), which happens before anything else it does next.
class Historico
{
public:
    static constexpr int PASSOS_GUARDADOS = 1000;

    // An action that is open until its end: a gesture (a drag, a click) or a recording take.
    enum Canal
    {
        GESTO,
        TOMADA,
        NUM_CANAIS
    };

    explicit Historico (QuibadorProcessor& processador);

    Instantaneo fotografar() const;

    // `acao` runs, and what it changed becomes one step called `nome`; true when something changed.
    template <class Acao>
    bool registrar (const juce::String& nome, Acao&& acao)
    {
        comecar (GESTO);
        acao();
        return concluir (GESTO, nome);
    }

    // A gesture or take starts (the state before it is kept) and ends (one step, if anything changed).
    // A take keeps only what it did to the melody.
    void comecar (Canal canal);
    void comecar (Canal canal, const Instantaneo& antesDele);
    bool concluir (Canal canal, const juce::String& nome);
    bool aberto (Canal canal) const { return antes[canal].has_value(); }

    bool desfazer();
    bool refazer();
    bool podeDesfazer();
    bool podeRefazer();
    juce::String nomeDesfazer();
    juce::String nomeRefazer();
    int numPassos();

    // Any thread: the history is cleared before the next thing it does.
    void limpar() { pedidoDeLimpar.store (true); }

    // Sets what differs between `alvo` and `de` back to `alvo` (parameters inside change gestures).
    void aplicar (const Instantaneo& alvo, const Instantaneo& de);

private:
    void atender();

    QuibadorProcessor& processador;
    juce::UndoManager gerente { PASSOS_GUARDADOS, PASSOS_GUARDADOS };
    std::optional<Instantaneo> antes[NUM_CANAIS];
    std::atomic<bool> pedidoDeLimpar { false };
};
