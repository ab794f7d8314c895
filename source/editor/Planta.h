#pragma once

#include <juce_graphics/juce_graphics.h>

// Where everything sits on the editor's design canvas (1180 × 854 units, scaled as a whole by
// width / 1180): the panels painted behind the children, and every child's bounds.
namespace planta
{
inline constexpr int LARGURA = 1180;
inline constexpr int ALTURA = 854;
inline const juce::Rectangle<int> tela { 0, 0, LARGURA, ALTURA };

// Panels
inline const juce::Rectangle<int> painelHarmonia { 14, 338, 622, 166 };
inline const juce::Rectangle<int> painelTerminal { 646, 338, 520, 166 };
inline const juce::Rectangle<int> painelMelodia { 14, 512, 1152, 176 };
inline const juce::Rectangle<int> painelMixer { 14, 694, 552, 152 };
inline const juce::Rectangle<int> painelSom { 576, 694, 590, 152 };

// The step editor's row names, left of the steps
inline const juce::Rectangle<int> rotuloNota { 18, 560, 50, 20 };
inline const juce::Rectangle<int> rotuloOitava { 18, 614, 50, 22 };
inline const juce::Rectangle<int> rotuloLiga { 18, 646, 50, 22 };

// Top
inline const juce::Rectangle<int> titulo { 16, 10, 452, 200 };
inline const juce::Rectangle<int> programas { 24, 236, 420, 56 };
inline const juce::Rectangle<int> tv { 474, 16, 390, 236 };
inline const juce::Rectangle<int> fazOQ { 474, 250, 390, 80 };
inline const juce::Rectangle<int> cabeca { 868, 0, 312, 330 };

// Harmony and terminal
inline const juce::Rectangle<int> teclado { 30, 362, 258, 56 };
inline const juce::Rectangle<int> escala { 300, 362, 190, 48 };
inline const juce::Rectangle<int> arranjo { 500, 362, 124, 48 };
inline const juce::Rectangle<int> acordes { 26, 424, 414, 72 };
inline const juce::Rectangle<int> progressao { 450, 428, 174, 64 };
inline const juce::Rectangle<int> terminal { 658, 358, 496, 134 };

// Melody
inline const juce::Rectangle<int> passos { 72, 536, 832, 136 };
inline const juce::Rectangle<int> decreto { 918, 530, 238, 56 };
inline const juce::Rectangle<int> puxar { 918, 590, 116, 40 };
inline const juce::Rectangle<int> gravar { 1040, 590, 116, 40 };
inline const juce::Rectangle<int> ima { 918, 636, 238, 44 };

// Mixer and sound
inline const juce::Rectangle<int> ritmoBateria { 24, 788, 104, 46 };
inline const juce::Rectangle<int> ritmoBaixo { 132, 788, 104, 46 };
inline const juce::Rectangle<int> modo { 240, 788, 104, 46 };
inline const juce::Rectangle<int> medidor { 352, 788, 204, 46 };

// Knob i of the fifteen, in parameter order: five level knobs in the mixer, two rows of five in the sound panel.
inline juce::Rectangle<int> knob (int i)
{
    return i < 5    ? juce::Rectangle<int> (38 + 108 * i, 712, 76, 70)
           : i < 10 ? juce::Rectangle<int> (590 + 116 * (i - 5), 710, 76, 66)
                    : juce::Rectangle<int> (590 + 116 * (i - 10), 778, 76, 66);
}
} // namespace planta
