/*
 * Draws a CRT-style overlay: a cached black layer of scanlines and a radial vignette, one of three
 * grain tiles over it with a tile and anchor that change thirty times a second, and short bursts
 * of coloured glitch lines. The layer is rebuilt only when the device pixel scale changes, and its
 * alpha is kept in `alfas` so `linhaComposta` can compose any row with the grain. `paint` draws
 * those rows band by band through `faixa`, while `aplicar` blends them straight into a frame its
 * owner holds. Both call `prepararCamada` first, because it sizes every cached image and buffer
 * they read.
 */
#include "Crt.h"

#include "Pintura.h"
#include "Mistura.h"
#include "Ui.h"

#include "../engine/Padroes.h"
#include "../theory/Escalas.h"

#include <cmath>

Crt::Crt (const Cena& c)
    : cena (c), graos { ui::grao (100, 0.16f), ui::grao (101, 0.16f), ui::grao (102, 0.16f) }
{
    setInterceptsMouseClicks (false, false);
}

float Crt::forcaGlitch (const Cena& c)
{
    // The strength is the larger of the scene's glitch flash and a fixed 0.6 during the first 0.1
    // s of every 3.3 s; e.g. agora = 6.65 gives fmod 0.05, so 0.6. Values up to 0.05 become 0, the
    // threshold `linhasDeGlitch` skips on.
    const float m = std::max (c.flash (c.tGlitch, 0.09), std::fmod (c.agora, 3.3) < 0.1 ? 0.6f : 0.0f);
    return m > 0.05f ? m : 0.0f;
}

void Crt::prepararCamada (float s)
{
    // Scanlines and vignette are drawn once per pixel density, and the grain tiles stretched to it.
    if (camada.isValid() && std::abs (s - escala) <= 0.01f)
        return;
    const int W = getWidth(), H = getHeight();
    escala = s;
    ++desenhos;
    // Sized in device pixels, e.g. 400×300 units at s = 1.5 gives 600×450, and never below 1×1, so
    // the image is always valid for the cache test.
    camada = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt (float (W) * s)),
                          std::max (1, juce::roundToInt (float (H) * s)), true);
    {
        juce::Graphics gc (camada);
        gc.addTransform (juce::AffineTransform::scale (s));
        gc.setColour (juce::Colours::black.withAlpha (0.13f));
        // One-unit scanlines every three units, drawn under the scale so their spacing holds at
        // any density.
        for (int y = 0; y < H; y += 3)
            gc.fillRect (0, y, W, 1);
        gc.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, float (W) * 0.5f, float (H) * 0.45f,
                                                  juce::Colours::black.withAlpha (0.3f), 0.0f, 0.0f, true));
        gc.fillAll();
    }
    // The layer is black: its alpha is all there is to it.
    const juce::Image::BitmapData pixels (camada, juce::Image::BitmapData::readOnly);
    alfas.resize (size_t (pixels.width * pixels.height));
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            alfas[size_t (y * pixels.width + x)] = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha();
    linha.assign (size_t (pixels.width), juce::PixelARGB());

    // Tile side in device pixels, e.g. 288 at s = 1.5; at exactly 192 the source tiles are used
    // without resampling.
    ladoNaTela = std::max (1, juce::roundToInt (192.0f * s));
    for (int i = 0; i < 3; ++i)
    {
        if (ladoNaTela == 192)
        {
            graosNaTela[i] = graos[i];
            continue;
        }
        graosNaTela[i] = juce::Image (juce::Image::ARGB, ladoNaTela, ladoNaTela, true);
        juce::Graphics gc (graosNaTela[i]);
        gc.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        gc.drawImageTransformed (graos[i], juce::AffineTransform::scale (float (ladoNaTela) / 192.0f));
    }
    // `faixa` is not cleared: `paint` writes every row it draws before drawing it.
    faixa = juce::Image (juce::Image::ARGB, pixels.width, FAIXA, false);
}

void Crt::quadroDoGrao (int& tile, int& ax, int& ay) const
{
    // The anchor moves by whole units; at another scale, by the nearest whole device pixels.
    const auto n = juce::int64 (cena.agora * 30.0);
    tile = int (((n % 3) + 3) % 3);
    const int L = ladoNaTela;
    const auto naTela = [L] (juce::int64 v) { return ((juce::roundToInt (float (v) * float (L) / 192.0f)) % L + L) % L; };
    ax = naTela (((37 * n) % 192 + 192) % 192);
    ay = naTela (((71 * n) % 192 + 192) % 192);
}

void Crt::linhaComposta (juce::PixelARGB* destino, int y, int tile, int ax, int ay) const
{
    // A row of the layer with the grain tile over it, repeated from its anchor.
    const juce::Image::BitmapData grao (graosNaTela[tile], juce::Image::BitmapData::readOnly);
    const int W = camada.getWidth(), L = ladoNaTela;
    // Row (y − ay) mod L and first column (−ax) mod L put the tile's corner at (ax, ay), wrapping
    // across the row.
    mistura::graoSobreAlfa (destino, alfas.data() + size_t (y * W),
                            reinterpret_cast<const juce::PixelARGB*> (grao.getLinePointer (((y - ay) % L + L) % L)),
                            L, ((0 - ax) % L + L) % L, W);
}

void Crt::aplicar (juce::Image::BitmapData& quadro, juce::Rectangle<int> area, float s)
{
    prepararCamada (s);
    // Each row is composed across its full width, but only the part inside both the layer and the
    // frame is blended.
    area = area.getIntersection (camada.getBounds()).getIntersection ({ quadro.width, quadro.height });
    int tile = 0, ax = 0, ay = 0;
    quadroDoGrao (tile, ax, ay);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        linhaComposta (linha.data(), y, tile, ax, ay);
        mistura::sobre (reinterpret_cast<juce::PixelARGB*> (quadro.getPixelPointer (area.getX(), y)), linha.data() + area.getX(),
                        area.getWidth());
    }
}

void Crt::paint (juce::Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    prepararCamada (s);
    int tile = 0, ax = 0, ay = 0;
    quadroDoGrao (tile, ax, ay);

    // One layer pixel per grain pixel per device pixel: layer and grain are composed band by band in a small
    // image that stays in the cache, and each band is drawn once (one blend per pixel instead of two; the
    // result differs from blending them in turn by a rounding step at most).
    const int W = camada.getWidth(), H = camada.getHeight();
    const auto area = (g.getClipBounds().toFloat() * s).getSmallestIntegerContainer().getIntersection (camada.getBounds());
    {
        juce::Graphics::ScopedSaveState estado (g);
        // Undoing the scale maps each band pixel to one device pixel.
        g.addTransform (juce::AffineTransform::scale (1.0f / s));
        // Bands start at multiples of FAIXA, e.g. a clip from row 70 starts at 64; the last band
        // is cut to H − y0.
        for (int y0 = area.getY() - area.getY() % FAIXA; y0 < area.getBottom(); y0 += FAIXA)
        {
            const int altura = std::min (FAIXA, H - y0);
            {
                juce::Image::BitmapData destino (faixa, juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < altura; ++y)
                    linhaComposta (reinterpret_cast<juce::PixelARGB*> (destino.getLinePointer (y)), y0 + y, tile, ax, ay);
            }
            g.drawImage (faixa, 0, y0, W, altura, 0, 0, W, altura);
        }
    }
    linhasDeGlitch (g);
}

void Crt::linhasDeGlitch (juce::Graphics& g) const
{
    const int W = getWidth(), H = getHeight();
    const float m = forcaGlitch (cena);
    if (m <= 0.05f)
        return;
    // Seeding with agora × 40 repeats the same lines for every paint within one 1/40 s step.
    juce::Random aleatorio { juce::int64 (cena.agora * 40.0) };
    for (int i = 0; i < 7; ++i)
    {
        // Per line: a red or cyan band 2 to 9 units high, then a one-unit white streak 80 to 320
        // units long at its top.
        const float y = float (H) * aleatorio.nextFloat();
        const float bh = aleatorio.nextFloat() * 7.0f + 2.0f;
        g.setColour ((i % 2 == 0 ? ui::vermelho : ui::ciano).withAlpha (0.22f * m));
        g.fillRect (0.0f, y, float (W), bh);
        const float x = aleatorio.nextFloat() * float (W);
        const float comprimento = aleatorio.nextFloat() * 240.0f + 80.0f;
        g.setColour (juce::Colours::white.withAlpha (0.12f * m));
        g.fillRect (x, y, comprimento, 1.0f);
    }
}
