#pragma once

#include "../editor/Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The product's lettering: "QUIBADOR" in glitching chrome, "24600" in red neon, and three small lines.
class Titulo : public juce::Component
{
public:
    explicit Titulo (const Cena& cena);
    void paint (juce::Graphics& g) override;

    // The name's glitch amount: the engine's glitch, or a short flick every 3.7 s.
    static float glitch (const Cena& cena);
    // How far the red and cyan fringes stand out.
    static float franja (const Cena& cena);

    // The credit line under the subtitle.
    static const char* const CREDITO;

private:
    const Cena& cena;
    juce::Path nome, numero;
};
