#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether anything a component paints can reach the screen now: it is showing, and on Linux its window
// can be seen (a host that minimises or hides its own window leaves the plug-in's window mapped but
// unviewable, which the framework does not report for a window it does not manage).
bool estaNaTela (const juce::Component& componente);
