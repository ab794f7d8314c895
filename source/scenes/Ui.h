#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The palette, the three font families and the grain tile shared by everything the editor draws.
namespace ui
{
inline const juce::Colour preto { 0xFF020403 };
inline const juce::Colour verde { 0xFF39FF6E };
inline const juce::Colour verdeEscuro { 0xFF0B3B1A };
inline const juce::Colour lima { 0xFFC8F06A };
inline const juce::Colour vermelho { 0xFFE8213B };
inline const juce::Colour vermelhoEscuro { 0xFF4A0812 };
inline const juce::Colour cromo { 0xFFC9CED6 };
inline const juce::Colour ciano { 0xFF00E5FF };
inline const juce::Colour vidro { 0xD8040806 };
inline const juce::Colour creme { 0xFFE6F5E8 };

// Display face: "Impact", then "Arial Black", "Arial".
juce::Font impact (float altura);
// Condensed label face: "DIN Condensed", then "Arial Narrow", "Arial"; bold.
juce::Font din (float altura);
// Terminal face: "Menlo", then "Consolas", "Courier New"; bold.
juce::Font mono (float altura);

// Upper case, including the accented lower-case letters of Portuguese.
juce::String maiusculas (juce::String texto);

// A 192 x 192 film-grain tile: random black and white pixels of random, small alpha. Same seed, same tile.
juce::Image grao (int semente, float quantidade);
} // namespace ui
