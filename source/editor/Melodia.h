#pragma once

#include "Cena.h"

#include "../theory/Melodia.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuibadorProcessor;

// The step editor: 16 columns of 52 units. Click a note cell to switch the step on or off, drag or scroll
// it to change the degree, click the buttons below for the octave and the tie.
class Passos : public juce::Component
{
public:
    Passos (QuibadorProcessor& processador, const Cena& cena);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    // The MIDI note a step shows, with the magnet applied where the mode says.
    static int notaMostrada (const quibador::Step& s, int passo, int modoIma, const Cena& cena, bool comIma = true);

    // Column c's cell colour: its state, the playing step, the red flash of a step just recorded.
    juce::Colour corDaCelula (int c, const quibador::Step& s) const;

private:
    void escrever (int indice, quibador::Step passo);
    static void botao (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& texto, bool ligado, juce::Colour cor);

    QuibadorProcessor& processador;
    const Cena& cena;
    int arrastando = -1;
    int yInicial = 0;
    int grauInicial = 0;
    bool moveu = false;
};

// A one-octave keyboard that shows the key and the scale and sets the key.
class TecladoTom : public juce::Component
{
public:
    explicit TecladoTom (const Cena& cena);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The semitone under a point (black keys first), or -1.
    int teclaEm (juce::Point<float> p) const;

    std::function<void (int)> aoMudar;

private:
    juce::Rectangle<float> tecla (int semitom) const;
    const Cena& cena;
};

// The four chords of the progression as cards; the current bar's card is lit while the host plays.
class Acordes : public juce::Component
{
public:
    explicit Acordes (const Cena& cena);
    void paint (juce::Graphics&) override;

    // Card i's rectangle, popped when it is the current one.
    juce::Rectangle<float> cartao (int i) const;
    int atual() const;

private:
    const Cena& cena;
};
