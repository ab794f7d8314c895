#pragma once

#include "Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The product's lettering: "QUIBADOR" in glitching chrome, "24600" in red neon, and three small lines.
class Titulo : public juce::Component
{
public:
    // What an instance paints: all of it, or one of four parts laid one over the other in this order, so
    // that the steady ones keep their pictures: the fringes (they follow the snare), the chrome (steady
    // but for the glitch), the sweeping highlight with the neon number (both move on every frame), and the
    // outline with the three small lines (steady but for the glitch).
    enum class Parte
    {
        tudo,
        franjas,
        cromo,
        brilhoENeon,
        contornoELinhas
    };
    explicit Titulo (const Cena& cena, Parte parte = Parte::tudo);
    void paint (juce::Graphics& g) override;

    // The name's glitch amount: the engine's glitch, or a short flick every 3.7 s.
    static float glitch (const Cena& cena);
    // How far the red and cyan fringes stand out.
    static float franja (const Cena& cena);

    // The credit line under the subtitle.
    static const char* const CREDITO;

private:
    const Cena& cena;
    Parte parte;
    juce::Path nome, numero;
};
