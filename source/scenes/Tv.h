#pragma once

#include "Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A small television: the current chord on a pulsing red star while the host plays, snow and
// "SEM SINAL" while it is stopped; scan band, grain, scanlines, channel label, REC mark and vignette.
class Tv : public juce::Component
{
public:
    explicit Tv (const Cena& cena);
    void paint (juce::Graphics& g) override;

    // The caption under the star: roman numeral, the bar in its group of four, the section if any.
    static juce::String legenda (const Cena& cena, const char* romano);

    // The part of its screen that the screen's opaque black covers whole wherever the television falls on
    // device pixels, in its own coordinates: nothing drawn under it shows.
    juce::Rectangle<int> cobertaPelaTela() const;

    // Cabinet, vignette and grain tile from layers made once per size and pixel scale (tests switch it off to
    // compare).
    bool guardarCamadas = true;

private:
    // The screen, in its own coordinates.
    juce::Rectangle<float> tela() const;
    const Cena& cena;
    juce::Image grao;
    juce::Image camadaGabinete, camadaVinheta, graoNaTela;
    juce::Rectangle<int> tamanhoCamadas;
    float escalaCamadas = 0.0f;
};
