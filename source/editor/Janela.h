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

// The software renderer of a window that keeps track of where it draws: the image it paints into and the
// transform from the painter's units to that image's pixels, so that an editor can compose its frame right
// into the window's pixels instead of composing it apart and copying it there.
class RenderizadorDaJanela : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    RenderizadorDaJanela (const juce::Image& imagem, juce::Point<int> origem, const juce::RectangleList<int>& clip);

    void setOrigin (juce::Point<int>) override;
    void addTransform (const juce::AffineTransform&) override;
    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;

    // The image the painter draws into now, or an invalid one inside a transparency layer (which draws into
    // an image of its own).
    juce::Image imagemAtual() const;
    // From the painter's units to the image's pixels.
    const juce::AffineTransform& transformacao() const { return pilha.back(); }

private:
    juce::Image alvo;
    std::vector<juce::AffineTransform> pilha;
    int camadas = 0;
};

// The look and feel whose graphics contexts are `RenderizadorDaJanela`s. A window paints through the
// default look and feel's context: while one of these exists it is the default (the framework's own
// otherwise), and it draws everything else as the framework's default does.
class AparenciaDaJanela : public juce::LookAndFeel_V4
{
public:
    AparenciaDaJanela();
    ~AparenciaDaJanela() override;
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& imagem, juce::Point<int> origem,
                                                                          const juce::RectangleList<int>& clip) override;

private:
    juce::LookAndFeel* anterior = nullptr;
};
