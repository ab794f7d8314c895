#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The lettering painters of the title, the slogan and the intro.

// The outline of a line of text, starting at x with its baseline at y.
juce::Path textoEmPath (const juce::String& texto, const juce::Font& fonte, float x, float y);

// Red neon: three wide translucent strokes piling up into a glow, and a core whitened by k.
void neon (juce::Graphics& g, const juce::Path& caminho, float k);

// The layers of the chrome lettering, bottom to top, for painters that draw some of them apart.
enum CamadasDoCromo : int
{
    franjas = 1,  // the red and cyan fringes
    cromo = 2,    // the chrome's gradient
    brilho = 4,   // the sweeping highlight
    contorno = 8, // the dark outline
    todasAsCamadas = 15
};

// Chrome with a highlight sweeping across it at 160 pixels per second (the layers asked for).
void cromado (juce::Graphics& g, const juce::Path& caminho, float t, int camadas = todasAsCamadas);

// From this glitch amount on, the name's letters are cut into bands.
inline constexpr float GLITCH_EM_FAIXAS = 0.05f;

// Chrome over red and cyan fringes shifted by d; from g = 0.05 the letters are cut into five bands
// that jump sideways by up to 12 g pixels, holding still for a twentieth of a second (the layers asked for).
void nomeComGlitch (juce::Graphics& g, const juce::Path& caminho, float t, float glitch, float d, int camadas = todasAsCamadas);
