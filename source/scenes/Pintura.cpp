/*
 * Turns text into outline paths and paints them as lettering: a red neon glow, chrome with a
 * sweeping highlight and a dark outline, and chrome cut into bands that jump sideways. `neon` and
 * `cromado` stroke through `tracar`, which keeps finished stroke outlines in one static list
 * shared by every call, so all painting here has to stay on one thread. `nomeComGlitch` lays the
 * fringes, then either calls `cromado` once or once per band under its own clip and offset. The
 * `camadas` bitmask picks which layers a call paints, so a painter can split the lettering across
 * several calls.
 */
#include "Pintura.h"

#include "Ui.h"

#include <cmath>

// Lays the text out as one line with its baseline at y, then merges every glyph's outline into a
// single path.
juce::Path textoEmPath (const juce::String& texto, const juce::Font& fonte, float x, float y)
{
    juce::GlyphArrangement arranjo;
    arranjo.addLineOfText (fonte, texto, x, y);
    juce::Path caminho;
    arranjo.createPath (caminho);
    return caminho;
}

namespace
{
// Strokes a path as the context would, keeping the outline: the lettering is stroked with the same paths
// and widths on every frame, and making the outline costs far more than filling it. Kept per path, stroke
// and pixel scale (message thread only; the few most recent are kept).
void tracar (juce::Graphics& g, const juce::Path& caminho, const juce::PathStrokeType& tipo)
{
    struct Contorno
    {
        juce::Path caminho;
        juce::PathStrokeType tipo;
        float escala;
        juce::Path contorno;
    };
    static std::vector<Contorno> guardados;
    const float escala = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A hit needs the same pixel scale, stroke type and an equal path. Each lookup compares whole
    // paths, so only strokes of identical paths are reused.
    for (const auto& c : guardados)
        if (c.escala == escala && c.tipo == tipo && c.caminho == caminho)
        {
            g.fillPath (c.contorno);
            return;
        }
    Contorno novo { caminho, tipo, escala, {} };
    // Passing the pixel scale as the extra accuracy flattens curves finely enough for the device
    // pixel density, so one scale's outline is not reused at another.
    tipo.createStrokedPath (novo.contorno, caminho, {}, escala);
    g.fillPath (novo.contorno);
    // Drops the oldest entry once 16 are kept. If more than 16 different strokes are drawn in
    // rotation, every lookup misses and an outline is built each time.
    if (guardados.size() >= 16)
        guardados.erase (guardados.begin());
    guardados.push_back (std::move (novo));
}
} // namespace

void neon (juce::Graphics& g, const juce::Path& caminho, float k)
{
    // Each of the three strokes is laid at alpha 0.1k, so they stack where they overlap. With k =
    // 1, the centre lies under all three strokes, while the 12-wide edge gets only one.
    const float a = 0.1f * k;
    for (const float largura : { 12.0f, 7.0f, 3.5f })
    {
        g.setColour (ui::vermelho.withAlpha (a));
        tracar (g, caminho, juce::PathStrokeType (largura, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (ui::vermelho.interpolatedWith (juce::Colours::white, 0.25f * k));
    g.fillPath (caminho);
}

void cromado (juce::Graphics& g, const juce::Path& caminho, float t, int camadas)
{
    const auto b = caminho.getBounds();
    juce::ColourGradient base (juce::Colours::white, 0.0f, b.getY(), juce::Colour (0xFF4B535E), 0.0f, b.getBottom(), false);
    base.addColour (0.45, juce::Colour (0xFFAAB3BD));
    base.addColour (0.5, juce::Colour (0xFF2B3038));
    base.addColour (0.56, juce::Colour (0xFFE9EEF3));
    if ((camadas & cromo) != 0)
    {
        g.setGradientFill (base);
        g.fillPath (caminho);
    }

    // s advances 160 units per second and wraps at 400 plus the letters' width. For a 300-wide
    // word at t = 2, s = 320, so the centre c sits 120 units right of the letters' left edge.
    const float s = std::fmod (t * 160.0f, 400.0f + b.getWidth());
    // The highlight is clear (nothing to blend) beyond 40 units either side of its centre: only its band, with
    // a margin of clear gradient for the band's own antialiased ends, is filled, and nothing when the band
    // is off the letters.
    const float c = s + b.getX() - 200.0f;
    // The letters' bounds, grown by 4, are cut to an 88-wide column around c. That is the 40-unit
    // ramp plus a 4-unit margin on each side. When the column misses the letters, the result is
    // empty and the highlight is skipped.
    const auto faixa = juce::Rectangle<float> (b.getX() - 4.0f, b.getY() - 4.0f, std::max (0.0f, b.getWidth() + 8.0f), std::max (0.0f, b.getHeight() + 8.0f))
                           .getIntersection ({ c - 44.0f, b.getY() - 4.0f, 88.0f, std::max (0.0f, b.getHeight() + 8.0f) });
    if (! faixa.isEmpty() && (camadas & brilho) != 0)
    {
        // Restores the clip after the fill, so the outline below is not limited to the letters'
        // interior.
        juce::Graphics::ScopedSaveState estado (g);
        g.reduceClipRegion (caminho);
        juce::ColourGradient brilho (juce::Colours::transparentWhite, c - 40.0f, 0.0f,
                                     juce::Colours::transparentWhite, c + 40.0f, 0.0f, false);
        brilho.addColour (0.5, juce::Colours::white.withAlpha (0.75f));
        g.setGradientFill (brilho);
        g.fillRect (faixa);
    }

    if ((camadas & contorno) != 0)
    {
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        tracar (g, caminho, juce::PathStrokeType (1.4f));
    }
}

void nomeComGlitch (juce::Graphics& g, const juce::Path& caminho, float t, float glitch, float d, int camadas)
{
    if ((camadas & franjas) != 0)
    {
        g.setColour (ui::vermelho.withAlpha (0.75f));
        g.fillPath (caminho, juce::AffineTransform::translation (-d, 0.0f));
        g.setColour (ui::ciano.withAlpha (0.6f));
        g.fillPath (caminho, juce::AffineTransform::translation (d, 0.0f));
    }
    // With only `franjas` asked for (mask bits 2, 4 and 8 all clear), there is nothing more to
    // draw.
    if ((camadas & todasAsCamadas & ~franjas) == 0)
        return;

    if (glitch < GLITCH_EM_FAIXAS)
    {
        cromado (g, caminho, t, camadas);
        return;
    }

    // The seed is 20t truncated. Every call within the same twentieth of a second gets the same
    // five offsets, so layers painted in separate calls land in the same bands at the same shifts.
    juce::Random aleatorio { juce::int64 (20.0f * t) };
    const auto b = caminho.getBounds();
    const juce::Rectangle<int> r (juce::roundToInt (b.getX()) - 8, juce::roundToInt (b.getY()) - 8,
                                  std::max (0, juce::roundToInt (b.getWidth()) + 16),
                                  std::max (0, juce::roundToInt (b.getHeight()) + 16));
    const int altura = r.getHeight();
    for (int i = 0; i < 5; ++i)
    {
        // Integer division splits the height into five bands with no gap or overlap. For a height
        // of 7, the edges fall at 0, 1, 2, 4, 5 and 7.
        const int topo = r.getY() + i * altura / 5;
        const int base = r.getY() + (i + 1) * altura / 5;
        juce::Graphics::ScopedSaveState estado (g);
        g.reduceClipRegion (r.getX(), topo, r.getWidth(), base - topo);
        // The offset lies between -12·glitch and +12·glitch units.
        const float o = (aleatorio.nextFloat() - 0.5f) * 24.0f * glitch;
        g.addTransform (juce::AffineTransform::translation (o, 0.0f));
        cromado (g, caminho, t, camadas);
    }
}
