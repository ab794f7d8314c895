#pragma once

#include "../scenes/Cena.h"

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
