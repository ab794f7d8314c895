#pragma once

#include "Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
