/*
 * Stands in for the software renderer so the drawing code can learn which image it is painting
 * into and the transform from painter units to that image's pixels. The transform stack gets one
 * entry per saved state or transparency layer, pushed and popped together with the base class's
 * own state. The look and feel makes itself the default while it exists, so windows paint through
 * this renderer.
 */
#include "RenderizadorDaJanela.h"

RenderizadorDaJanela::RenderizadorDaJanela (const juce::Image& imagem, juce::Point<int> origem, const juce::RectangleList<int>& clip)
    : juce::LowLevelGraphicsSoftwareRenderer (imagem, origem, clip), alvo (imagem)
{
    // The bottom entry maps painter units onto the image offset by the origin; pops never remove
    // it, so transformacao always has an entry to return.
    pilha.push_back (juce::AffineTransform::translation (origem.toFloat()));
}

// Each as the renderer composes its own transform: a new one applies before the one in force.
void RenderizadorDaJanela::setOrigin (juce::Point<int> o)
{
    juce::LowLevelGraphicsSoftwareRenderer::setOrigin (o);
    pilha.back() = juce::AffineTransform::translation (o.toFloat()).followedBy (pilha.back());
}

void RenderizadorDaJanela::addTransform (const juce::AffineTransform& t)
{
    juce::LowLevelGraphicsSoftwareRenderer::addTransform (t);
    pilha.back() = t.followedBy (pilha.back());
}

void RenderizadorDaJanela::saveState()
{
    juce::LowLevelGraphicsSoftwareRenderer::saveState();
    pilha.push_back (pilha.back());
}

void RenderizadorDaJanela::restoreState()
{
    juce::LowLevelGraphicsSoftwareRenderer::restoreState();
    if (pilha.size() > 1)
        pilha.pop_back();
}

void RenderizadorDaJanela::beginTransparencyLayer (float opacity)
{
    juce::LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    pilha.push_back (pilha.back());
    ++camadas;
}

void RenderizadorDaJanela::endTransparencyLayer()
{
    juce::LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
    if (pilha.size() > 1)
        pilha.pop_back();
    camadas = std::max (0, camadas - 1);
}

juce::Image RenderizadorDaJanela::imagemAtual() const
{
    // A layer draws into a temporary image, so the window's image is only reported while no layer
    // is open.
    return camadas == 0 ? alvo : juce::Image();
}

AparenciaDaJanela::AparenciaDaJanela() : anterior (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

AparenciaDaJanela::~AparenciaDaJanela()
{
    // A default set by other code after this one was installed is left in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (anterior);
}

std::unique_ptr<juce::LowLevelGraphicsContext> AparenciaDaJanela::createGraphicsContext (const juce::Image& imagem, juce::Point<int> origem,
                                                                                         const juce::RectangleList<int>& clip)
{
    return std::make_unique<RenderizadorDaJanela> (imagem, origem, clip);
}
