/*
 * Draws the talking face from three embedded layers. The constructor crops each layer to its
 * opaque content with `recortar`, and each later draw goes through `desenharRecorte`, which adds
 * the crop's offset back. `desenhar` paints glitch ghosts and bands, or the plain layers through
 * `camadas`, then a scan band and two glowing lights. `desenharRosto` may blit a prerendered
 * device-pixel image kept in the mutable `previa`, so the const drawing methods still change
 * state. `Cabeca` derives the face's values from the scene on each paint and fits the face to its
 * height against the right edge.
 */
#include "Rosto.h"

#include "Ui.h"

#include "BinaryData.h"

#include <cmath>

Rosto::Rosto()
    : imagem (juce::ImageCache::getFromMemory (BinaryData::rosto_png, BinaryData::rosto_pngSize)),
      queixo (juce::ImageCache::getFromMemory (BinaryData::queixo_png, BinaryData::queixo_pngSize)),
      piscada (juce::ImageCache::getFromMemory (BinaryData::piscada_png, BinaryData::piscada_pngSize)),
      recRosto (recortar (imagem)), recQueixo (recortar (queixo)), recPiscada (recortar (piscada))
{
}

// Scans every pixel for non-zero alpha and keeps the bounding box. An invalid or fully transparent
// image gives an empty `Recorte`, which `desenharRecorte` skips.
Rosto::Recorte Rosto::recortar (const juce::Image& imagem)
{
    if (! imagem.isValid())
        return {};
    // The box starts inverted, so the first opaque pixel sets all four sides. x1 still being -1
    // afterwards means no pixel was opaque.
    int x0 = imagem.getWidth(), y0 = imagem.getHeight(), x1 = -1, y1 = -1;
    const juce::Image::BitmapData pixels (imagem, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < imagem.getHeight(); ++y)
        for (int x = 0; x < imagem.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
            {
                x0 = std::min (x0, x);
                x1 = std::max (x1, x);
                y0 = std::min (y0, y);
                y1 = std::max (y1, y);
            }
    if (x1 < 0)
        return {};
    // Two transparent pixels around the content keep the resampled edges identical to the whole image's.
    const auto r = juce::Rectangle<int>::leftTopRightBottom (x0 - 2, y0 - 2, x1 + 3, y1 + 3).getIntersection (imagem.getBounds());
    return { imagem.getClippedImage (r), juce::AffineTransform::translation (float (r.getX()), float (r.getY())) };
}

void Rosto::desenharRecorte (juce::Graphics& g, const Recorte& r, const juce::AffineTransform& t, bool mascara)
{
    if (! r.vista.isValid())
        return;
    // Maps crop pixels to image pixels first, then image pixels through the caller's transform.
    const auto total = r.desvio.followedBy (t);
    if (! mascara)
    {
        g.drawImageTransformed (r.vista, total);
        return;
    }
    // A shape filled through an image's alpha costs as much as the clip it is given, so the clip is first
    // reduced to the layer's own area.
    juce::Graphics::ScopedSaveState estado (g);
    // In mask mode, the current colour or gradient fills the layer's alpha shape. When the layer's
    // transformed box misses the clip, nothing is drawn.
    if (g.reduceClipRegion (r.vista.getBounds().toFloat().transformedBy (total).getSmallestIntegerContainer()))
        g.drawImageTransformed (r.vista, total, true);
}

void Rosto::desenharRosto (juce::Graphics& g, const juce::AffineTransform& t, bool guardado) const
{
    // Draws directly when the caller or this face does not use the saved image, or when the face
    // layer is empty.
    if (! guardado || ! guardarRosto || ! recRosto.vista.isValid())
    {
        desenharRecorte (g, recRosto, t);
        return;
    }
    // The whole-image resampling happens once per transform and pixel scale, into device pixels; a frame
    // blits its result (where the component lies on whole device pixels). The renderer's fixed-point
    // sampling may differ by a step between the two origins on a few edge pixels.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The saved image is rebuilt whenever the transform changes or the pixel scale moves by more
    // than 0.0001.
    if (! previa.imagem.isValid() || previa.t != t || std::abs (previa.escala - s) > 0.0001f)
    {
        // naTela maps image pixels to device pixels. `area` is the crop's box in those pixels,
        // kept at least 1 by 1.
        const auto naTela = t.scaled (s);
        const auto area = recRosto.vista.getBounds().toFloat().transformedBy (recRosto.desvio.followedBy (naTela)).getSmallestIntegerContainer();
        previa.imagem = juce::Image (juce::Image::ARGB, std::max (1, area.getWidth()), std::max (1, area.getHeight()), true);
        juce::Graphics pg (previa.imagem);
        pg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Shifts the drawing so the area's top-left corner lands at the saved image's origin.
        desenharRecorte (pg, recRosto, naTela.translated (float (-area.getX()), float (-area.getY())));
        previa.t = t;
        previa.escala = s;
        previa.origem = area.getPosition();
    }
    // Places the saved image at its device-pixel origin, then scales it back by 1/s into the
    // context's units.
    g.drawImageTransformed (previa.imagem, juce::AffineTransform::translation (previa.origem.toFloat()).scaled (1.0f / s));
}

void Rosto::camadas (juce::Graphics& g, const juce::AffineTransform& t, float d, bool piscando, bool guardado) const
{
    // Image draws take the current fill's opacity, and the glitch ghosts leave a translucent
    // colour set. Without this reset, the face would be drawn at the ghost's alpha.
    g.setOpacity (1.0f);
    desenharRosto (g, t, guardado);
    if (piscando)
        desenharRecorte (g, recPiscada, t);
    // The mouth opens only when the jaw drops by more than 0.4 image pixels. The dark shape shows
    // through the gap the moved jaw leaves.
    if (d > 0.4f)
    {
        // The open mouth: the jaw's closed shape in near-black red, then the jaw moved down over it.
        g.setColour (juce::Colour (0xFF1E0606));
        desenharRecorte (g, recQueixo, t, true);
        // Clears the fill set for the dark mask, so the moved jaw is drawn as a fully opaque
        // image.
        g.setOpacity (1.0f);
        desenharRecorte (g, recQueixo, juce::AffineTransform::translation (0.0f, d).followedBy (t));
    }
}

void Rosto::desenhar (juce::Graphics& g, const juce::AffineTransform& t, float tempo, float d, bool piscando,
                      float glitch, float olho, float led, float altura) const
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const float sx = t.mat00;

    if (glitch > 0.05f)
    {
        // The ghost offset scales with the transform's horizontal factor. For glitch 1 and sx 0.5,
        // it is 14 · 0.5 · 1.6 = 11.2 units.
        const float desvio = 14.0f * glitch * sx * 1.6f;
        g.setColour (ui::vermelho.withAlpha (0.5f * glitch));
        desenharRecorte (g, recRosto, t.translated (-desvio, 0.0f), true);
        g.setColour (ui::ciano.withAlpha (0.45f * glitch));
        desenharRecorte (g, recRosto, t.translated (desvio, 0.0f), true);

        // Seven bands of the face jumping sideways, holding still for a twenty-fifth of a second.
        juce::Random aleatorio { juce::int64 (25.0f * tempo) };
        const auto f = imagem.getBounds().toFloat().transformedBy (t);
        // The bands reach 40 units past each side of the face, so a band shifted sideways is not
        // cut off by its clip.
        const juce::Rectangle<int> r (juce::roundToInt (f.getX()) - 40, juce::roundToInt (f.getY()),
                                      std::max (0, juce::roundToInt (f.getWidth()) + 80),
                                      std::max (0, juce::roundToInt (f.getHeight())));
        const int h = r.getHeight();
        for (int i = 0; i < 7; ++i)
        {
            const int topo = r.getY() + i * h / 7, base = r.getY() + (i + 1) * h / 7;
            juce::Graphics::ScopedSaveState estado (g);
            g.reduceClipRegion (r.getX(), topo, r.getWidth(), base - topo);
            const float o = (aleatorio.nextFloat() - 0.5f) * 46.0f * glitch * sx * 1.6f;
            g.addTransform (juce::AffineTransform::translation (o, 0.0f));
            // Each band draws the face directly rather than from the saved image.
            camadas (g, t, d, piscando, false);
        }
    }
    else
    {
        camadas (g, t, d, piscando, true);
    }

    // A bright band sliding down over the face, only where the face is opaque. The gradient is transparent
    // outside its 32 rows, so only those rows are drawn.
    const float c = std::fmod (tempo * 70.0f, altura + 80.0f) - 40.0f;
    {
        juce::Graphics::ScopedSaveState estado (g);
        const auto area = imagem.getBounds().toFloat().transformedBy (t).getSmallestIntegerContainer();
        // Clips to 34 rows from floor(c - 16), enough to cover the 32-row gradient after rounding.
        // The band is skipped when those rows miss the face.
        if (g.reduceClipRegion (area.getX(), int (std::floor (c - 16.0f)), area.getWidth(), 34))
        {
            juce::ColourGradient banda (juce::Colours::transparentWhite, 0.0f, c - 16.0f, juce::Colours::transparentWhite,
                                        0.0f, c + 16.0f, false);
            banda.addColour (0.5, juce::Colours::white.withAlpha (0.13f));
            g.setGradientFill (banda);
            desenharRecorte (g, recRosto, t, true);
        }
    }

    // Three red discs at alpha 0.16k, with radii 1, 0.62 and 0.36 of r, pile up towards the
    // centre. A pale core of radius 0.14r is drawn on top. Both are scaled by k.
    const auto luz = [&g, &t, sx] (const float (&ponto)[2], float raio, float k) {
        float qx = ponto[0], qy = ponto[1];
        t.transformPoint (qx, qy);
        const float r = raio * sx;
        g.setColour (ui::vermelho.withAlpha (0.16f * k));
        for (const float f : { 1.0f, 0.62f, 0.36f })
            g.fillEllipse (qx - r * f, qy - r * f, 2.0f * r * f, 2.0f * r * f);
        g.setColour (juce::Colour (0xFFFFD6C8).withAlpha (0.85f * k));
        g.fillEllipse (qx - 0.14f * r, qy - 0.14f * r, 0.28f * r, 0.28f * r);
    };
    luz (foto::olho, 30.0f, olho);
    luz (foto::led, 34.0f, led);
}

Cabeca::Cabeca (const Cena& c) : cena (c)
{
    // The head's transform changes only with its size, so the resampled face can be blitted from
    // frame to frame.
    rosto.guardarRosto = true;
    setInterceptsMouseClicks (false, false);
}

Cabeca::~Cabeca() = default;

Cabeca::Expressao Cabeca::expressao (const Cena& c)
{
    Expressao e;
    const float t = float (c.agora);
    // The eyes close for the last 0.22 s of every 5.7 s cycle, and for 0.3 s after the decree or
    // recorded timestamps.
    e.piscando = std::fmod (c.agora, 5.7) > 5.48 || c.agora - c.tDecreto < 0.3 || c.agora - c.tGravado < 0.3;
    e.glitch = std::max (c.flash (c.tGlitch, 0.1), c.glitch > 0.05f ? c.glitch * c.flash (c.tCaixa, 0.08) : 0.0f);
    e.olho = 0.45f + 0.55f * c.flash (c.tBumbo, 0.15) + 0.08f * std::sin (4.0f * t);
    // While playing, the LED starts each beat at 1 and decays with a 0.12 s time constant; at 120
    // bpm, it reads e^-1 ≈ 0.37 after 0.12 s. bpm is clamped to at least 1 to keep the division
    // finite.
    e.led = c.tocando ? float (std::exp (-std::fmod (c.agora, 60.0 / std::max (double (c.bpm), 1.0)) / 0.12))
                      : 0.35f + 0.25f * std::sin (2.0f * t);
    // The melody envelope, times 1.5 and capped at 1, drops the jaw by up to 7 image pixels. The
    // mouth opens once the envelope exceeds about 0.038.
    e.queixo = std::min (c.envMelodia * 1.5f, 1.0f) * 7.0f;
    return e;
}

void Cabeca::paint (juce::Graphics& g)
{
    if (! rosto.imagem.isValid())
        return;
    const auto e = expressao (cena);
    // Scales the image to the component's height and aligns its right edge with the component's.
    // For a 400×500 image in a 600×300 component, s = 0.6 and the face starts at x = 360.
    const float s = float (getHeight()) / float (rosto.imagem.getHeight());
    const auto t = juce::AffineTransform::scale (s).translated (float (getWidth()) - float (rosto.imagem.getWidth()) * s, 0.0f);
    rosto.desenhar (g, t, float (cena.agora), e.queixo, e.piscando, e.glitch, e.olho, e.led, float (getHeight()));
}
