#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A graphics context that draws nothing: it folds every call a painter makes (each shape, glyph, image and
// colour with the transform, clip and opacity in force) into a 64-bit fingerprint. Two paints that give
// the same fingerprint make the same calls, and so the same pixels on the same target: a picture kept
// from the first can stand for the second, whatever the painter reads to decide what it draws.
class Impressao : public juce::LowLevelGraphicsContext
{
public:
    // For a target of `limites` device pixels, with `escala` device pixels per unit of the painter.
    Impressao (juce::Rectangle<int> limites, float escala);

    uint64_t valor() const { return h; }

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override;
    void addTransform (const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() override;
    bool clipToRectangle (const juce::Rectangle<int>&) override;
    bool clipToRectangleList (const juce::RectangleList<int>&) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override;
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects (const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;
    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;
    void setFill (const juce::FillType&) override;
    void setOpacity (float) override;
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override;
    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void setFont (const juce::Font&) override;
    const juce::Font& getFont() override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

private:
    // What a drawing call depends on besides its own arguments. The clip is followed as the rectangle
    // that bounds it, in device pixels: enough to answer the painter's questions about it the same way
    // every time; the calls that shape it are in the fingerprint themselves.
    struct Estado
    {
        juce::AffineTransform transformacao;
        juce::Rectangle<int> clipe;
        juce::FillType preenchimento;
        juce::Font fonte;
        int qualidade = 0;
    };
    std::vector<Estado> pilha;
    uint64_t h = 0x9E3779B97F4A7C15ull;

    Estado& atual() { return pilha.back(); }
    const Estado& atual() const { return pilha.back(); }

    void misturar (uint64_t v);
    void misturar (float v);
    void misturar (const juce::AffineTransform&);
    void misturar (const juce::Rectangle<float>&);
    void misturar (const juce::Path&);
    void misturar (const juce::Image&);
    void misturar (const juce::FillType&);
    void misturar (const juce::Font&);
    void misturar (const juce::String&);
    void operacao (int codigo); // a call's kind, with the transform and clip in force
};
