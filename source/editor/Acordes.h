#pragma once

#include "../scenes/Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The four chords of the progression as cards; the current bar's card is lit while the host plays.
// The bar on the lit card that marks the playing step is drawn apart (`MarcaDoPasso`), so that the cards
// keep their picture between bars.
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

// The playing step's mark on the lit card: a component of its own over the cards, with their bounds, since
// it moves on every sixteenth.
class MarcaDoPasso : public juce::Component
{
public:
    MarcaDoPasso (const Acordes& acordes, const Cena& cena);
    void paint (juce::Graphics&) override;

private:
    const Acordes& acordes;
    const Cena& cena;
};
