#pragma once

#include "../processor/QuibadorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "GROOVE" menu, shared by the editor's right-click menu and the Standalone's strip: the swing steps
// 50 to 70 %, the grid it swings (eighths or sixteenths) and the feel, each ticked where it stands. Its
// item ids start at `primeiro` and take MenuGroove::ITENS of them.
namespace MenuGroove
{
constexpr int PASSOS_SWING[] = { 50, 54, 58, 62, 66, 70 };
constexpr int ITENS = 40;

juce::PopupMenu criar (const QuibadorProcessor& processador, int primeiro);
// Applies the item, if it is one of the menu's; false otherwise.
bool escolher (QuibadorProcessor& processador, int item, int primeiro);
// The groove in words, as the terminal and the strip say it: "SWING 58 % NAS SEMICOLCHEIAS, SENTIR LEVE".
juce::String descrever (const QuibadorProcessor::Groove& g);
} // namespace MenuGroove
