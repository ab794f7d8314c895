#pragma once

#include "../scenes/Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// A rotary dial bound to a parameter, with a scale of 21 dots, a pointer, a label and an optional lamp
// (drawn over it by its `Lampada`).
class Knob : public juce::Slider
{
public:
    Knob();
    void paint (juce::Graphics&) override;
    // A right-click is the editor's (MIDI learn), never the start of a drag.
    void mouseDown (const juce::MouseEvent&) override;

    juce::String rotulo;
    std::function<float()> luz;

    // The lamp's halo and bulb colours for a light level.
    static std::pair<juce::Colour, juce::Colour> coresDaLuz (float l);
    // Where the lamp sits.
    juce::Point<float> centroDaLuz() const;
};

// A knob's lamp, a component of its own over the knob: it follows an instrument and changes on most
// frames, the knob seldom, so that each keeps a picture of its own. It sits on the knob's parent, over
// the square of the halo within the knob (where the knob's own bounds clip it), and takes no clicks.
class Lampada : public juce::Component
{
public:
    explicit Lampada (const Knob& knob);
    void paint (juce::Graphics&) override;

    // Its bounds on the knob's parent, for the knob's current bounds.
    juce::Rectangle<int> lugar() const;

private:
    const Knob& knob;
    static constexpr float HALO = 12.0f, BULBO = 5.0f;
};

// A push button with an optional lit state, a breathing halo and a recording lamp.
class Botao : public juce::Component
{
public:
    explicit Botao (const Cena& cena);
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String texto, sub;
    juce::Colour cor;
    bool sempreAceso = false;
    bool pulsa = false;
    // Its breathing halo is painted by a `Halo` under it instead of by the button itself.
    bool haloAParte = false;
    std::function<void()> aoClicar;
    std::function<bool()> aceso;

    // The breathing halo of a pulsing button, in the button's coordinates.
    void pintarHalo (juce::Graphics&) const;

private:
    const Cena& cena;
};

// A pulsing button's halo, a component of its own under the button, on the same bounds: it changes on
// every frame, the button seldom, so that the button keeps its picture. It takes no clicks.
class Halo : public juce::Component
{
public:
    explicit Halo (const Botao& botao);
    void paint (juce::Graphics&) override;

private:
    const Botao& botao;
};

// A selector: two arrows step through the items (wrapping), the middle opens a menu of them in groups.
class Navegador : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The menu the middle of the selector opens: a section header per group, the current item ticked.
    juce::PopupMenu menu() const;

    std::vector<std::pair<juce::String, juce::String>> itens; // group, label
    std::function<int()> atual;
    std::function<void (int)> aoMudar;
    // A label shown instead of the current item's when it gives one (one's own progression).
    std::function<juce::String()> rotuloProprio;
    float fonte = 17.0f;
};

// The output level meter: 26 segments over 48 dB.
class Medidor : public juce::Component
{
public:
    explicit Medidor (const Cena& cena);
    void paint (juce::Graphics&) override;

    // How much of the scale the current level fills, 0..1.
    static float preenchimento (float nivel);

private:
    const Cena& cena;
};
