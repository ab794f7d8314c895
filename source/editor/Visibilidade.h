#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Whether anything a component paints can reach the screen now: it is showing, and on Linux its window
// can be seen (a host that minimises or hides its own window leaves the plug-in's window mapped but
// unviewable, which the framework does not report for a window it does not manage).
bool estaNaTela (const juce::Component& componente);

// The same, and on Linux the component's window is not wholly covered by other windows. The X server tells
// every client that asks for them (with or without a compositor) when a window becomes fully obscured,
// partly obscured or unobscured; the watch asks on a private connection of its own and reads what arrived,
// without waiting, each time it is asked. Message thread only.
class Vigia
{
public:
    Vigia();
    ~Vigia();

    bool naTela (const juce::Component& componente);
    // Whether the X server last reported the watched window as wholly covered.
    bool coberta() const;

private:
    struct Conexao;
    std::unique_ptr<Conexao> conexao;

    JUCE_DECLARE_NON_COPYABLE (Vigia)
};
