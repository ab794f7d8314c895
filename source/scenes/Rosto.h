#pragma once

#include "Cena.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Points on the face image, in its pixels.
namespace foto
{
inline constexpr float olho[2] = { 305.0f, 267.0f }; // the glowing eye
inline constexpr float led[2] = { 185.0f, 175.0f };  // the pulsing LED
} // namespace foto

// The talking face: three registered layers (face, jaw, blink) with lights, a scan band and glitch ghosts.
// Not a component; the head and the intro each draw one with their own values.
class Rosto
{
public:
    // Loads the three embedded images (shared through the image cache).
    Rosto();

    // Draws the face through t (image pixels to component coordinates) at time tempo: the jaw dropped by
    // `queixo` image pixels, the eyes closed when `piscando`, `glitch` 0..1, the eye and LED light
    // intensities, and the component height that bounds the scan band's travel.
    void desenhar (juce::Graphics& g, const juce::AffineTransform& t, float tempo, float queixo, bool piscando,
                   float glitch, float olho, float led, float altura) const;

    juce::Image imagem, queixo, piscada;

    // Keep the face layer as resampled for the last transform at the device's pixel scale, and blit it while
    // both stay the same (the editor's head; the intro moves its face).
    bool guardarRosto = false;

private:
    // A layer reduced to the rectangle where it has any opaque pixel (plus a transparent margin), as a view
    // of the same pixels: drawing it costs only that area and gives the same picture.
    struct Recorte
    {
        juce::Image vista;
        juce::AffineTransform desvio;
    };
    Recorte recRosto, recQueixo, recPiscada;
    static Recorte recortar (const juce::Image& imagem);
    static void desenharRecorte (juce::Graphics& g, const Recorte& r, const juce::AffineTransform& t, bool mascara = false);

    void camadas (juce::Graphics& g, const juce::AffineTransform& t, float queixo, bool piscando, bool guardado) const;
    void desenharRosto (juce::Graphics& g, const juce::AffineTransform& t, bool guardado) const;
    struct Previa
    {
        juce::AffineTransform t;
        float escala = 0.0f; // device pixels per unit it was resampled for
        juce::Image imagem;
        juce::Point<int> origem; // in those device pixels
    };
    mutable Previa previa;
};

// The editor's head: the face against the right edge, animated from the scene.
class Cabeca : public juce::Component
{
public:
    explicit Cabeca (const Cena& cena);
    ~Cabeca() override;

    void paint (juce::Graphics& g) override;

    // The face's values for a scene.
    struct Expressao
    {
        bool piscando = false;
        float glitch = 0.0f;
        float olho = 0.0f;
        float led = 0.0f;
        float queixo = 0.0f;
    };
    static Expressao expressao (const Cena& cena);

private:
    const Cena& cena;
    Rosto rosto;
};
