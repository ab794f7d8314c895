#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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
