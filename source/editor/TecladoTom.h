#pragma once

#include "../scenes/Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
