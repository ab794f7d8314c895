/*
 * Draws four chord cards for the scene's progression and lights the card for the current bar while
 * the scene plays. Each chord is named from the progression's degrees, or from the scene's own
 * degrees when propria is set, in the scene's key and scale. MarcaDoPasso is a separate component
 * that reuses Acordes' card geometry through atual and cartao and draws a step bar along the
 * bottom of the lit card. Neither component takes mouse clicks, and both hold the Cena by
 * reference, so the scene must outlive them.
 */
#include "Acordes.h"

#include "../scenes/Ui.h"
#include "../theory/Escalas.h"
#include "../theory/Seletor.h"

#include <cmath>

Acordes::Acordes (const Cena& c) : cena (c)
{
    setInterceptsMouseClicks (false, false);
}

int Acordes::atual() const
{
    // Bars cycle through the four cards, since compasso & 3 is the bar modulo 4: bar 6 gives card
    // 2. When the scene is stopped the result is -1 and no card is lit.
    return cena.tocando ? (cena.compasso & 3) : -1;
}

juce::Rectangle<float> Acordes::cartao (int i) const
{
    const float w = float (getWidth()), h = float (getHeight());
    // Four cards share the width less three 8-pixel gaps, which total 24 pixels.
    const float cw = (w - 24.0f) / 4.0f;
    // Only the current card grows, by up to five times the flash of tAcorde on each side; the
    // width and height are clamped at zero.
    const float p = i == atual() ? cena.flash (cena.tAcorde, 0.15) * 5.0f : 0.0f;
    return { float (i) * (cw + 8.0f) - p, 4.0f - p, std::max (0.0f, cw + 2.0f * p), std::max (0.0f, h - 8.0f + 2.0f * p) };
}

void Acordes::paint (juce::Graphics& g)
{
    const auto& progressao = quibador::PROGRESSOES[cena.progressao];
    for (int i = 0; i < 4; ++i)
    {
        char nome[16], romano[16];
        quibador::nomeAcorde (cena.propria ? cena.grausProprios[i] : progressao.graus[i], cena.tom, quibador::ESCALAS[cena.escala], nome, romano);
        const auto r = cartao (i);
        juce::Colour contorno, corNome, corRomano;
        if (i == atual())
        {
            g.setColour (ui::vermelho.withAlpha (0.3f));
            g.fillRoundedRectangle (r.expanded (4.0f), 10.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFF3A50), 0.0f, r.getY(), juce::Colour (0xFF7A0614), 0.0f, r.getBottom(), false));
            g.fillRoundedRectangle (r, 8.0f);
            contorno = juce::Colour (0xFFFF9AA6);
            corNome = juce::Colours::white;
            corRomano = juce::Colours::white.withAlpha (0.85f);
        }
        else
        {
            g.setColour (ui::vidro);
            g.fillRoundedRectangle (r, 8.0f);
            contorno = ui::verde.withAlpha (0.5f);
            corNome = ui::lima;
            corRomano = ui::verde.withAlpha (0.8f);
        }
        g.setColour (contorno);
        g.drawRoundedRectangle (r, 8.0f, 1.4f);
        g.setColour (corNome);
        g.setFont (ui::impact (26.0f));
        // The name's box stops 24 pixels above the bottom, leaving room for the numeral, and is
        // clamped at zero.
        g.drawText (juce::String::fromUTF8 (nome), juce::Rectangle<float> (r.getX(), r.getY() + 2.0f, r.getWidth(), std::max (0.0f, std::max (r.getHeight() - 24.0f, 0.0f) - 2.0f)),
                    juce::Justification::centred, true);
        g.setColour (corRomano);
        g.setFont (ui::din (14.0f));
        g.drawText (juce::String::fromUTF8 (romano), juce::Rectangle<float> (r.getX(), r.getBottom() - 26.0f, r.getWidth(), 18.0f),
                    juce::Justification::centred, true);
    }
}

MarcaDoPasso::MarcaDoPasso (const Acordes& a, const Cena& c) : acordes (a), cena (c)
{
    setInterceptsMouseClicks (false, false);
}

void MarcaDoPasso::paint (juce::Graphics& g)
{
    // Inside the card's opaque fill, clear of its outline and names: drawn over the card's picture it gives
    // the pixels of the card drawn with it.
    const int i = acordes.atual();
    if (i < 0)
        return;
    const auto r = acordes.cartao (i);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    // The bar grows by a sixteenth of the inner width per step: step 3 fills 4/16 of it.
    g.fillRect (r.getX() + 8.0f, r.getBottom() - 6.0f, float (cena.passoAtual + 1) * (r.getWidth() - 16.0f) / 16.0f, 2.5f);
}
