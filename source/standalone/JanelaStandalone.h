#pragma once

#include "BarraTransporte.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The Standalone's window: the transport strip above the processor's own editor, which keeps its layout
// and its own corner resizer (the window follows the editor's size). The space bar plays and stops.
class JanelaStandalone : public juce::DocumentWindow
{
public:
    explicit JanelaStandalone (Reprodutor& reprodutor);
    ~JanelaStandalone() override;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& tecla) override;

private:
    class Conteudo;
    Reprodutor& reprodutor;

    JUCE_DECLARE_NON_COPYABLE (JanelaStandalone)
};
