#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Composites of our own for the layers that cover the whole window on every frame. They do the pixel
// arithmetic of the framework's software renderer (premultiplied 8-bit ARGB, its rounding and clamping)
// four pixels at a time, so they give its pixels without a renderer call, a clip region and an edge table
// for every image.
namespace mistura
{
// Draws the ARGB image `origem` with its top-left corner at the integer position (x, y) and the opacity
// `alfa` (0..255, a colour's alpha) into the ARGB image `destino`, only within `area`: the pixels an image
// draw at that position gives through an unscaled context clipped to `area`.
void blit (juce::Image::BitmapData& destino, const juce::Image::BitmapData& origem, int x, int y, int alfa,
           juce::Rectangle<int> area);

// Blends n premultiplied ARGB pixels over n others at full opacity, as the renderer blends an image's pixels.
void sobre (juce::PixelARGB* destino, const juce::PixelARGB* origem, int n);

// Fills the pixels of `area` in an ARGB image with one colour per row: `cores` has one for every row.
void preencher (juce::Image::BitmapData& destino, const juce::PixelARGB* cores, juce::Rectangle<int> area);

// One row of a black layer with the alpha values `alfas`, with a tiled ARGB image drawn over it, written to
// `destino` (n pixels). The tile row `linhaTile` is read from column `coluna` on, wrapping at its width.
// The same pixels as drawing the tile at full opacity over the layer.
void graoSobreAlfa (juce::PixelARGB* destino, const uint8_t* alfas, const juce::PixelARGB* linhaTile, int larguraTile,
                    int coluna, int n);

// An ARGB image kept with the runs of each of its rows: clear runs, runs of one colour, and the rest. Laid
// over a frame it gives the pixels `sobre` gives with its rows, and reads from the image only the pixels
// outside those runs (a layer of large flat shapes costs little more than its edges).
class Trechos
{
public:
    void preparar (const juce::Image::BitmapData& imagem);
    // Lays the image, its top-left corner at (0, y0), over `area` of `destino` at full opacity.
    void sobre (juce::Image::BitmapData& destino, const juce::Image::BitmapData& imagem, int y0, juce::Rectangle<int> area);

private:
    enum Tipo : uint8_t
    {
        claro,
        liso,
        pixels
    };
    struct Trecho
    {
        int x0, x1;
        Tipo tipo;
        juce::PixelARGB cor;
    };
    std::vector<Trecho> trechos;
    std::vector<size_t> linhas; // where each row's runs begin in `trechos`, and one past the last row's
};

// A float opacity as the renderer turns it into a colour's alpha.
int alfa (float opacidade);

// The same pixels as an RGB image: for an opaque ARGB image, which the software renderer then copies
// instead of blending (less than half the time). It shares the pixels and keeps them alive. Its pixels are
// four bytes apart: only for renderers that honour the pixel stride (the software one does).
juce::Image comoRgb (const juce::Image& opaca);
} // namespace mistura
