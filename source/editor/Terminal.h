#pragma once

#include "../scenes/Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuibadorProcessor;

// The editor's log: the last six lines, typed out at 120 characters per second, over a small
// oscilloscope of the output (an `Osciloscopio` of the same bounds, drawn over it).
class Terminal : public juce::Component
{
public:
    explicit Terminal (const Cena& cena);

    // The band at the bottom of a terminal of bounds `area` where the oscilloscope draws.
    static juce::Rectangle<float> faixaDaOnda (juce::Rectangle<float> area);

    // Appends a line stamped with the scene's clock; a seventh line pushes out the oldest.
    void escrever (const juce::String& linha);

    void paint (juce::Graphics&) override;

    struct Linha
    {
        juce::String texto;
        double tempo;
    };
    std::vector<Linha> registro;

    // How many characters of each line show at the scene's clock (typing effect).
    std::vector<int> caracteresVisiveis() const;

private:
    const Cena& cena;
};

// The terminal's oscilloscope: the 256 most recent output samples, oldest on the left, in the terminal's
// bottom band. A component of its own over the terminal, with its bounds: the wave changes on every
// frame, the log seldom, so that the log keeps a picture.
class Osciloscopio : public juce::Component
{
public:
    explicit Osciloscopio (const QuibadorProcessor& processador);
    void paint (juce::Graphics&) override;

private:
    const QuibadorProcessor& processador;
};

// A MIDI note's name in the terminal: C3 for 60, C-2 for 0, G8 for 127.
juce::String nomeNota (int nota);
