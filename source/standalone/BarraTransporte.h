#pragma once

#include "Reprodutor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The strip above the editor: play/stop, back to bar 1, the tempo (typed or dragged), where the song is
// (bar.beat and section), the groove's menu, the switch that follows JACK's transport, the MIDI clock's
// switches (follow an incoming clock, send ours), the Link switch with its peers, and the audio/MIDI
// settings.
class BarraTransporte : public juce::Component, private juce::Timer
{
public:
    static constexpr int ALTURA = 44;

    explicit BarraTransporte (Reprodutor& reprodutor);
    ~BarraTransporte() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Brings the shown state up to date (the timer does it 30 times a second).
    void atualizar();

    // What the strip shows, for tests and the window title.
    juce::String textoPosicao() const { return posicao.getText(); }
    juce::String textoSecao() const { return secao.getText(); }
    juce::String textoGroove() const { return groove.getButtonText(); }
    // The groove menu's item, as if chosen from the menu that its button opens.
    void escolherGroove (int item);
    static constexpr int PRIMEIRO_GROOVE = 1;

private:
    void timerCallback() override { atualizar(); }

    Reprodutor& reprodutor;
    juce::LookAndFeel_V4 visual;
    juce::TextButton tocar, inicio, ajustes, groove;
    juce::Slider tempo;
    juce::Label posicao, secao;
    juce::ToggleButton seguirJack, relogioEntra, relogioSai, link;
    juce::Label pares;

    JUCE_DECLARE_NON_COPYABLE (BarraTransporte)
};
