#pragma once

#include "Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The slogan "FAZ O Q" as red neon letters dancing on the beat.
class FazOQ : public juce::Component
{
public:
    explicit FazOQ (const Cena& cena);
    void paint (juce::Graphics& g) override;

    // The beat the slogan dances to: period, origin and strength, pulse, phase and side.
    struct Batida
    {
        double periodo = 1.2;
        double origem = 0.0;
        float forca = 0.35f;
        float pulso = 0.0f;
        float fase = 0.0f;
        float lado = 0.0f;
        bool fantasmas = false;
    };
    static Batida batida (const Cena& cena);
    // The jump of letter i for a beat.
    static float pulsoLetra (const Cena& cena, const Batida& b, int i);

    const std::vector<juce::Path>& letras() const { return glifos; }

private:
    const Cena& cena;
    std::vector<juce::Path> glifos;
    juce::Rectangle<float> limites;
};
