#pragma once

#include "../editor/Cena.h"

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

private:
    const Cena& cena;
    juce::Image grao;
};

// The cathode-ray overlay over the whole editor: cached scanlines and vignette, moving grain and bursts of
// coloured glitch lines. It never takes the mouse.
class Crt : public juce::Component
{
public:
    explicit Crt (const Cena& cena);
    void paint (juce::Graphics& g) override;

    // Strength of the glitch lines for a scene (0 when none are drawn).
    static float forcaGlitch (const Cena& cena);
    // The physical pixel scale the cached layer was drawn for (0 before the first paint).
    float escalaDaCamada() const { return escala; }
    // How many times the cached layer was drawn.
    int camadasDesenhadas() const { return desenhos; }

private:
    const Cena& cena;
    juce::Image camada;
    juce::Image graos[3];
    float escala = 0.0f;
    int desenhos = 0;
};
