#pragma once

#include "Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The cathode-ray overlay over the whole editor: cached scanlines and vignette, moving grain and bursts of
// coloured glitch lines. It never takes the mouse.
class Crt : public juce::Component
{
public:
    explicit Crt (const Cena& cena);
    void paint (juce::Graphics& g) override;

    // Strength of the glitch lines for a scene (0 when none are drawn).
    static float forcaGlitch (const Cena& cena);
    // The physical pixel scale the cached layer was drawn for (0 before the first paint).
    float escalaDaCamada() const { return escala; }
    // How many times the cached layer was drawn.
    int camadasDesenhadas() const { return desenhos; }

    // For an owner that composes its frame itself, with `escalaPixel` device pixels per unit and the
    // overlay's corner on its first pixel: lays the layer and the grain over `area` of its frame (the pixels
    // `paint` gives there), then draws the glitch lines with the context.
    void aplicar (juce::Image::BitmapData& quadro, juce::Rectangle<int> area, float escalaPixel);
    void linhasDeGlitch (juce::Graphics& g) const;

private:
    const Cena& cena;
    juce::Image camada;
    juce::Image graos[3];
    float escala = 0.0f;
    int desenhos = 0;
    std::vector<uint8_t> alfas; // the layer's alpha, row by row (the layer is black)
    std::vector<juce::PixelARGB> linha;
    // The grain tiles stretched once to the device scale (the tiles themselves at one pixel per unit), laid
    // at whole device pixels: the grain costs a copy per pixel at any size.
    juce::Image graosNaTela[3];
    int ladoNaTela = 192;
    void prepararCamada (float escalaPixel);
    void quadroDoGrao (int& tile, int& ax, int& ay) const;
    void linhaComposta (juce::PixelARGB* destino, int y, int tile, int ax, int ay) const;
    static constexpr int FAIXA = 32;
    juce::Image faixa; // a band of rows of layer and grain composed, drawn one band at a time
};
