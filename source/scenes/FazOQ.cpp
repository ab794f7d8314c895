/*
 * Draws the slogan as neon letters that bounce and sway with the beat. The constructor turns the
 * text into one path per visible glyph and keeps their joint bounds for centring. `batida` derives
 * a beat from the scene's clock and `pulsoLetra` delays it per letter, so `paint` builds one
 * transform for the whole slogan and one per letter from them.
 */
#include "FazOQ.h"

#include "Pintura.h"
#include "Ui.h"

#include <cmath>

FazOQ::FazOQ (const Cena& c) : cena (c)
{
    juce::GlyphArrangement arranjo;
    arranjo.addLineOfText (ui::impact (66.0f), "FAZ O Q", 0.0f, 0.0f);
    juce::Path tudo;
    for (int i = 0; i < arranjo.getNumGlyphs(); ++i)
    {
        juce::Path letra;
        arranjo.getGlyph (i).createPath (letra);
        // Empty glyphs such as spaces are dropped, so indices in `glifos` count visible letters
        // only.
        if (letra.isEmpty())
            continue;
        tudo.addPath (letra);
        glifos.push_back (std::move (letra));
    }
    limites = tudo.getBounds();
    setInterceptsMouseClicks (false, false);
}

FazOQ::Batida FazOQ::batida (const Cena& c)
{
    Batida b;
    if (c.tocando)
    {
        // Tempos below 40 are taken as 40, so a period is at most 1.5 s; when stopped, a weaker
        // beat falls on the clock's own 1.2 s grid.
        b.periodo = 60.0 / std::max (double (c.bpm), 40.0);
        b.origem = c.tBatida;
        b.forca = 1.0f;
    }
    else
    {
        b.periodo = 1.2;
        b.origem = std::floor (c.agora / 1.2) * 1.2;
        b.forca = 0.35f;
    }
    b.fase = float (juce::jlimit (0.0, 1.0, (c.agora - b.origem) / b.periodo));
    // The pulse decays with a 0.13 s time constant: 0.13 s after the beat it is about 0.37 of the
    // strength.
    b.pulso = float (std::exp (-(c.agora - b.origem) / 0.13)) * b.forca;
    b.lado = (c.batidas % 2 != 0) ? b.forca : -b.forca;
    b.fantasmas = c.tocando && c.passoAtual >= 0 && c.passoAtual <= 3;
    return b;
}

float FazOQ::pulsoLetra (const Cena& c, const Batida& b, int i)
{
    // Each letter starts 35 ms after the one before, e.g. letter 3 at 0.105 s, and is 0 until
    // then.
    const double w = (c.agora - b.origem) - 0.035 * i;
    return w > 0.0 ? float (std::exp (-w / 0.12)) * b.forca : 0.0f;
}

void FazOQ::paint (juce::Graphics& g)
{
    const auto b = batida (cena);
    // sin(π·fase) is 0 on each beat and largest halfway, and `lado` flips sign with the beat
    // count's parity, so the slogan tilts and slides to alternating sides.
    const float s = std::sin (b.fase * juce::MathConstants<float>::pi);
    const auto W = juce::AffineTransform::translation (-limites.getCentreX(), -limites.getCentreY())
                       .scaled (1.0f + 0.1f * b.pulso)
                       .rotated (0.05f * b.lado * s)
                       .translated (float (getWidth()) * 0.5f + 14.0f * b.lado * s, float (getHeight()) * 0.5f);
    if (glifos.empty())
        return;

    const juce::PathStrokeType traco (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (size_t i = 0; i < glifos.size(); ++i)
    {
        const auto& letra = glifos[i];
        const float A = pulsoLetra (cena, b, int (i));
        const auto centro = letra.getBounds().getCentre();
        const auto G = juce::AffineTransform::scale (1.0f + 0.22f * A, 1.0f + 0.22f * A, centro.x, centro.y)
                           .translated (0.0f, -15.0f * A)
                           .followedBy (W);
        if (b.fantasmas)
        {
            g.setColour (ui::ciano.withAlpha (0.55f * b.pulso));
            g.fillPath (letra, G.translated (5.0f * b.pulso, 0.0f));
        }
        g.setColour (ui::vermelho.withAlpha (0.08f + 0.1f * A));
        // Three strokes of falling width in one faint colour stack up, densest next to the letter.
        for (const float largura : { 16.0f, 9.0f, 4.0f })
        {
            auto estilo = traco;
            estilo.setStrokeThickness (largura);
            g.strokePath (letra, estilo, G);
        }
        g.setColour (ui::vermelho.interpolatedWith (juce::Colours::white, 0.35f * A));
        g.fillPath (letra, G);
    }
}
