/*
 * Draws a one-octave keyboard and turns a click on it into a semitone for the aoMudar callback.
 * Hit testing and painting share the same key rectangles from tecla, so the key that is clicked is
 * the key that is drawn. The tonic and scale are read from the scene on every paint.
 */
#include "TecladoTom.h"

#include "../scenes/Ui.h"
#include "../theory/Escalas.h"
#include "../theory/Seletor.h"

#include <cmath>

namespace
{
bool preta (int semitom) { return semitom == 1 || semitom == 3 || semitom == 6 || semitom == 8 || semitom == 10; }
// For each semitone, the white-key column it is placed from. A black key takes the column of the
// white key on its left, so semitone 3 sits in column 1.
constexpr int COLUNA_BRANCA[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
} // namespace

TecladoTom::TecladoTom (const Cena& c) : cena (c) {}

juce::Rectangle<float> TecladoTom::tecla (int n) const
{
    const float k = float (getWidth()) / 7.0f, h = float (getHeight());
    const int coluna = COLUNA_BRANCA[n];
    // A black key starts 0.68 of a column past its left neighbour and is 0.64 wide, so it
    // straddles the boundary. For n = 1 it spans 0.68k to 1.32k, at 60% of the height.
    if (preta (n))
        return { float (coluna) * k + 0.68f * k, 0.0f, 0.64f * k, 0.6f * h };
    return { float (coluna) * k + 1.0f, 0.0f, std::max (k - 2.0f, 0.0f), h };
}

int TecladoTom::teclaEm (juce::Point<float> p) const
{
    if (p.y < 0.0f)
        return -1;
    // Black keys are tested first because they lie over the white rectangles, and a point on a
    // black key is also inside a white one.
    for (const bool pretas : { true, false })
        for (int n = 0; n < 12; ++n)
            if (preta (n) == pretas && tecla (n).contains (p))
                return n;
    return -1;
}

void TecladoTom::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return; // the editor's menu
    const int n = teclaEm (e.position);
    if (n >= 0 && aoMudar)
    {
        aoMudar (n);
        repaint();
    }
}

void TecladoTom::paint (juce::Graphics& g)
{
    const auto& intervalos = quibador::ESCALAS[cena.escala].intervalos;
    for (const bool pretas : { false, true })
        for (int n = 0; n < 12; ++n)
        {
            if (preta (n) != pretas)
                continue;
            const auto r = tecla (n);
            const bool tonica = n == cena.tom;
            g.setColour (tonica ? ui::vermelho : pretas ? juce::Colour (0xFF0D0F0E)
                                                        : juce::Colour (0xFFD9E4DC));
            g.fillRoundedRectangle (r, 3.0f);
            if (tonica)
            {
                g.setColour (ui::vermelho.withAlpha (0.35f));
                g.drawRoundedRectangle (r.expanded (2.0f), 4.0f, 3.0f);
            }
            g.setColour (juce::Colours::black);
            g.drawRoundedRectangle (r, 3.0f, 1.2f);
            bool naEscala = false;
            // A semitone is in the scale when the tonic plus an interval, wrapped to one octave,
            // lands on it: with tom 9 and interval 3, (9 + 3) % 12 = 0 marks C.
            for (const int intervalo : intervalos)
                naEscala = naEscala || n == (cena.tom + intervalo) % 12;
            if (! tonica && naEscala)
            {
                g.setColour (ui::verde);
                g.fillEllipse (r.getCentreX() - 3.5f, r.getHeight() - 11.0f, 7.0f, 7.0f);
            }
            if (! pretas)
            {
                g.setColour (tonica ? juce::Colours::white : juce::Colour (0xFF2A3430));
                g.setFont (juce::Font (11.0f, juce::Font::bold));
                g.drawText (quibador::NOTAS[n], juce::Rectangle<float> (r.getX(), r.getHeight() - 26.0f, r.getWidth(), 14.0f),
                            juce::Justification::centred, true);
            }
        }
}
