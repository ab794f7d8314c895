/*
 * Predicates for the scene tests: whether a component takes clicks for itself or its children, and
 * coarse colour classes judged by 8-bit channel thresholds.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Colour and mouse predicates shared by the scene tests.
inline bool pegaRato (const juce::Component& c)
{
    bool proprio = false, filhos = false;
    c.getInterceptsMouseClicks (proprio, filhos);
    return proprio || filhos;
}

inline bool vermelho (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 110; }
// Looser than vermelho: red only needs to lead green and blue by margins.
inline bool avermelhado (juce::Colour c) { return c.getRed() > 100 && c.getRed() > c.getGreen() + 30 && c.getRed() > c.getBlue() + 20; }
inline bool verde (juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 120; }
