/*
 * Builds the groove popup menu from the processor's current groove and maps a chosen item id back
 * to a change of it. Item ids are primeiro plus fixed offsets: swing at 0 to 20 (percent minus
 * 50), the grid at 30 and 31, the feels from 32; criar and escolher must agree on these.
 */
#include "MenuGroove.h"

#include <cmath>

namespace MenuGroove
{
namespace
{
// Offsets of the items from the first id.
constexpr int SWING = 0, COLCHEIAS = 30, SEMICOLCHEIAS = 31, SENTIR = 32;

juce::String nomeSentir (int i)
{
    // An out-of-range feel index names the nearest feel.
    return juce::String::fromUTF8 (quibador::NOMES_SENTIR[std::clamp (i, 0, quibador::NUM_SENTIR - 1)]);
}
} // namespace

juce::PopupMenu criar (const QuibadorProcessor& processador, int primeiro)
{
    const auto g = processador.groove();
    juce::PopupMenu m;
    // A step is ticked when the rounded swing percent equals it: 0.58 ticks 58.
    for (const int p : PASSOS_SWING)
        m.addItem (primeiro + SWING + (p - 50), "SWING " + juce::String (p) + (p == 50 ? " % (RETO)" : " %"), true,
                   std::lround (g.swing * 100.0f) == p);
    m.addSeparator();
    m.addItem (primeiro + COLCHEIAS, "SWING NAS COLCHEIAS", true, g.colcheias);
    m.addItem (primeiro + SEMICOLCHEIAS, "SWING NAS SEMICOLCHEIAS", true, ! g.colcheias);
    m.addSeparator();
    for (int i = 0; i < quibador::NUM_SENTIR; ++i)
        m.addItem (primeiro + SENTIR + i, "SENTIR: " + nomeSentir (i), true, g.sentir == i);
    return m;
}

bool escolher (QuibadorProcessor& processador, int item, int primeiro)
{
    const int i = item - primeiro;
    auto g = processador.groove();
    // Offsets 0 to 25 are accepted, setting swing 0.50 to 0.75.
    if (i >= SWING && i <= SWING + 25)
        g.swing = float (50 + i - SWING) / 100.0f;
    else if (i == COLCHEIAS || i == SEMICOLCHEIAS)
        g.colcheias = i == COLCHEIAS;
    else if (i >= SENTIR && i < SENTIR + quibador::NUM_SENTIR)
        g.sentir = i - SENTIR;
    else
        return false;
    processador.definirGroove (g);
    return true;
}

juce::String descrever (const QuibadorProcessor::Groove& g)
{
    return "SWING " + juce::String (std::lround (g.swing * 100.0f)) + " % NAS " + (g.colcheias ? "COLCHEIAS" : "SEMICOLCHEIAS")
           + ", SENTIR " + nomeSentir (g.sentir);
}
} // namespace MenuGroove
