/*
 * Draws and drives the editor's own controls: a rotary knob with its lamp, a push button with its
 * halo, an item selector and the output meter. Knob and Lampada share the dial geometry through
 * centroDaLuz, and Botao and Halo share pintarHalo, so a fast-changing light is repainted by its
 * own overlay while the control under it keeps its picture. Buttons, halos and the meter read the
 * shared Cena for the clock (agora), the play state and the level, and change only when repainted.
 * Each mouseDown leaves right-clicks to the editor's menu, and the callbacks (aoClicar, aoMudar,
 * aceso, atual, luz) are checked before use.
 */
#include "Controles.h"

#include "../scenes/Ui.h"

#include <cmath>

// --- Knob ---------------------------------------------------------------------------------------------

Knob::Knob()
{
    // Dragging in either direction turns the dial; there is no value box, since paint draws its
    // own label.
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return; // the editor's menu
    juce::Slider::mouseDown (e);
}

void Knob::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    // The label strip at the bottom is at most 16 px; the dial is centred in what is left above
    // it, with a radius that fits both that height and the width.
    const float faixa = std::min (area.getHeight(), 16.0f);
    const juce::Point<float> c (area.getX() + area.getWidth() / 2.0f, area.getY() + (area.getHeight() - faixa) / 2.0f);
    const float r = std::min (area.getHeight() - faixa, area.getWidth()) / 2.0f;
    const float v = float (valueToProportionOfLength (getValue()));

    // 21 dots on an arc of 4.7 rad (±2.35 from the top, clockwise, since x uses sin and y uses
    // -cos); a dot lights once the value reaches its t, and the last three (t = 0.9, 0.95, 1) are
    // red. For v = 0.5 dots 0 to 10 light.
    for (int i = 0; i <= 20; ++i)
    {
        const float t = float (i) / 20.0f;
        const float a = 4.7f * t - 2.35f;
        const juce::Point<float> ponto (c.x + 0.9f * r * std::sin (a), c.y - 0.9f * r * std::cos (a));
        const auto cor = t > 0.85f ? ui::vermelho : ui::verde;
        // The epsilon lets v = 1 light the last dot despite rounding; a value at or near zero
        // lights none, so the minimum shows an empty scale.
        if (v > 0.001f && v + 0.0001f >= t)
        {
            g.setColour (cor.withAlpha (0.2f));
            g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (ponto));
            g.setColour (cor);
        }
        else
        {
            g.setColour (juce::Colour (0xFF0F2418));
        }
        g.fillEllipse (juce::Rectangle<float> (3.8f, 3.8f).withCentre (ponto));
    }

    const float rk = 0.66f * r;
    const auto corpo = juce::Rectangle<float> (2.0f * rk, 2.0f * rk).withCentre (c);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF59606B), c.x - 0.5f * rk, c.y - 0.7f * rk,
                                             juce::Colour (0xFF07080A), c.x + 0.6f * rk, c.y + 0.9f * rk, false));
    g.fillEllipse (corpo);
    g.setColour (ui::cromo.withAlpha (0.6f));
    g.drawEllipse (corpo, 1.2f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (juce::Rectangle<float> (1.1f * rk, 1.1f * rk).withCentre (c));

    // The pointer uses the same angle mapping as the scale, so it points at the last lit dot.
    const float av = 4.7f * v - 2.35f;
    const juce::Point<float> direcao (std::sin (av), -std::cos (av));
    const juce::Line<float> ponteiro (c + direcao * (0.3f * rk), c + direcao * (0.95f * rk));
    g.setColour (ui::vermelho.withAlpha (0.35f));
    g.drawLine (ponteiro, 6.0f);
    g.setColour (ui::vermelho);
    g.drawLine (ponteiro, 2.4f);

    g.setColour (ui::creme);
    g.setFont (ui::din (15.0f));
    g.drawText (rotulo, juce::Rectangle<float> (area.getX(), area.getBottom() - faixa, area.getWidth(), faixa),
                juce::Justification::centred, true);
}

// Repeats paint's centre and radius formulas, placing the lamp at the dial's upper right, 0.95 r
// across and up from the centre; the two must change together.
juce::Point<float> Knob::centroDaLuz() const
{
    const auto area = getLocalBounds().toFloat();
    const float faixa = std::min (area.getHeight(), 16.0f);
    const float r = std::min (area.getHeight() - faixa, area.getWidth()) / 2.0f;
    return { area.getX() + area.getWidth() / 2.0f + 0.95f * r, area.getY() + (area.getHeight() - faixa) / 2.0f - 0.95f * r };
}

// At l = 0 the halo is green at alpha 0.12 and the bulb green at 0.25; at l = 1 the halo reaches
// alpha 0.42 and the bulb is 60 % toward white and opaque.
std::pair<juce::Colour, juce::Colour> Knob::coresDaLuz (float l)
{
    return { ui::verde.withAlpha (0.3f * l + 0.12f),
             ui::verde.interpolatedWith (juce::Colours::white, 0.6f * l).withAlpha (0.75f * l + 0.25f) };
}

// --- Lampada -----------------------------------------------------------------------------------------

Lampada::Lampada (const Knob& k) : knob (k)
{
    setInterceptsMouseClicks (false, false);
}

juce::Rectangle<int> Lampada::lugar() const
{
    // The lamp lives on the knob's parent, so the knob-local centre is shifted by the knob's
    // position; the 12 px square is rounded outward and cut to the knob's bounds, so the lamp
    // never reaches past the knob.
    const auto centro = knob.centroDaLuz() + knob.getPosition().toFloat();
    return juce::Rectangle<float> (HALO, HALO).withCentre (centro).getSmallestIntegerContainer().getIntersection (knob.getBounds());
}

void Lampada::paint (juce::Graphics& g)
{
    // With no light function there is nothing to draw.
    if (! knob.luz)
        return;
    const auto [halo, bulbo] = Knob::coresDaLuz (knob.luz());
    // Back into the lamp's own coordinates: knob-local plus the knob's offset from the lamp.
    const auto p = knob.centroDaLuz() + (knob.getPosition() - getPosition()).toFloat();
    g.setColour (halo);
    g.fillEllipse (juce::Rectangle<float> (HALO, HALO).withCentre (p));
    g.setColour (bulbo);
    g.fillEllipse (juce::Rectangle<float> (BULBO, BULBO).withCentre (p));
}

// --- Botao --------------------------------------------------------------------------------------------

Botao::Botao (const Cena& c) : cor (ui::vermelho), cena (c) {}

void Botao::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return; // the editor's menu
    if (aoClicar)
        aoClicar();
    // The repaint follows the callback so a lit state it changed shows at once.
    repaint();
}

void Botao::pintarHalo (juce::Graphics& g) const
{
    const auto area = getLocalBounds().toFloat();
    const juce::Rectangle<float> b (area.getX() + 2.0f, area.getY() + 2.0f, std::max (0.0f, area.getWidth() - 4.0f),
                                    std::max (0.0f, area.getHeight() - 4.0f));
    // Breathes between 0 and 1 at 3 rad/s, one cycle about every 2.1 s.
    const float p = 0.5f * std::sin (3.0f * float (cena.agora)) + 0.5f;
    // A flash from tDecreto decaying with a 0.25 s time constant; tDecreto below -1 means no
    // flash.
    const float f = cena.tDecreto < -1.0 ? 0.0f : float (std::exp (-4.0 * (cena.agora - cena.tDecreto)));
    const float brilho = 2.0f * f + p;
    // The halo spreads 2 to 5 px past the inset rectangle with alpha 0.12 to 0.24; right after a
    // flash brilho is at least 2, giving 5 px and 0.24. What reaches past the component is clipped
    // by its bounds.
    const float e = 2.0f + 2.0f * std::min (brilho, 1.5f);
    g.setColour (cor.withAlpha (0.12f + 0.12f * std::min (brilho, 1.0f)));
    g.fillRoundedRectangle (b.getX() - e, b.getY() - e, std::max (0.0f, b.getWidth() + 2.0f * e),
                            std::max (0.0f, b.getHeight() + 2.0f * e), 9.0f);
}

Halo::Halo (const Botao& b) : botao (b)
{
    setInterceptsMouseClicks (false, false);
}

void Halo::paint (juce::Graphics& g)
{
    if (botao.pulsa)
        botao.pintarHalo (g);
}

void Botao::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const juce::Rectangle<float> b (area.getX() + 2.0f, area.getY() + 2.0f, std::max (0.0f, area.getWidth() - 4.0f),
                                    std::max (0.0f, area.getHeight() - 4.0f));
    // Lit when forced on or when aceso reports so; the halo is painted before the body so the body
    // covers its middle.
    const bool ligado = sempreAceso || (aceso && aceso());

    if (pulsa && ! haloAParte)
        pintarHalo (g);

    if (ligado)
    {
        g.setGradientFill (juce::ColourGradient (cor.brighter (0.25f), 0.0f, b.getY(), cor.darker (0.6f), 0.0f, b.getBottom(), false));
        g.fillRoundedRectangle (b, 7.0f);
        g.setColour (cor.brighter (0.6f));
    }
    else
    {
        g.setColour (ui::vidro);
        g.fillRoundedRectangle (b, 7.0f);
        g.setColour (cor.withAlpha (0.85f));
    }
    g.drawRoundedRectangle (b, 7.0f, 1.5f);

    auto texto0 = b;
    // The blinking recording dot needs aceso itself (sempreAceso alone does not show it) and the
    // host playing: white for 0.45 s of every 0.8 s, with the text moved 14 px right to make room.
    if (aceso && aceso() && cena.tocando)
    {
        g.setColour (std::fmod (cena.agora, 0.8) < 0.45 ? juce::Colours::white : cor.darker (0.4f));
        g.fillEllipse (b.getX() + 10.0f, b.getY() + b.getHeight() / 2.0f - 5.0f, 10.0f, 10.0f);
        texto0.removeFromLeft (std::min (b.getWidth(), 14.0f));
    }

    g.setColour (ligado ? juce::Colours::white : cor.brighter (0.3f));
    // With a subtitle, the title takes the top 68 % of the button (less if the dot took width) and
    // the subtitle the rest below it.
    if (sub.isNotEmpty())
    {
        const float m = std::min (texto0.getHeight(), 0.68f * b.getHeight());
        g.setFont (ui::impact (26.0f));
        g.drawText (texto, juce::Rectangle<float> (texto0.getX(), texto0.getY() + 3.0f, texto0.getWidth(), m),
                    juce::Justification::centred, true);
        g.setColour (ligado ? juce::Colours::white.withAlpha (0.8f) : ui::lima);
        g.setFont (ui::din (13.0f));
        g.drawText (sub, juce::Rectangle<float> (texto0.getX(), texto0.getY() + 3.0f + m, texto0.getWidth(), texto0.getHeight() - m),
                    juce::Justification::centredTop, true);
    }
    else
    {
        g.setFont (ui::din (16.0f));
        g.drawText (texto, texto0, juce::Justification::centred, true);
    }
}

// --- Navegador ----------------------------------------------------------------------------------------

juce::PopupMenu Navegador::menu() const
{
    // Without atual the first item is ticked.
    const int i = atual ? atual() : 0;
    juce::PopupMenu m;
    juce::String ultimoGrupo;
    for (size_t k = 0; k < itens.size(); ++k)
    {
        const auto& [grupo, rotulo] = itens[k];
        // A header is added only when a non-empty group differs from the previous item's, so a
        // group's items must be adjacent to share one header.
        if (grupo.isNotEmpty() && grupo != ultimoGrupo)
        {
            m.addSectionHeader (grupo);
            ultimoGrupo = grupo;
        }
        // Ids are index + 1 since 0 is what a dismissed menu returns.
        m.addItem (int (k) + 1, rotulo, true, int (k) == i);
    }
    return m;
}

void Navegador::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return; // the editor's menu
    const int i = atual ? atual() : 0;
    const int n = int (itens.size());
    const float w = float (getWidth());
    // The arrow zones: 15 % of the width at each end, at most 30 px; paint uses the same value to
    // place the arrows.
    const float a = std::min (0.15f * w, 30.0f);
    // With no items nothing is stepped, which also keeps the modulo below from dividing by zero.
    if (n == 0)
        return;
    if (e.position.x < a)
    {
        // Previous item, wrapping: with 5 items and i = 0 it goes to 4.
        if (aoMudar)
            aoMudar ((i < 1 ? n : i) - 1);
        repaint();
    }
    else if (e.position.x > w - a)
    {
        if (aoMudar)
            aoMudar ((i + 1) % n);
        repaint();
    }
    else
    {
        // The menu answers later, when this selector may be gone; the safe pointer is null then
        // and the callback does nothing.
        juce::Component::SafePointer<Navegador> eu (this);
        menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [eu] (int r) {
            if (r > 0 && eu != nullptr && eu->aoMudar)
            {
                eu->aoMudar (r - 1);
                eu->repaint();
            }
        });
    }
}

void Navegador::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const float w = area.getWidth(), h = area.getHeight();
    const float a = std::min (0.15f * w, 30.0f);
    const float cy = area.getY() + h / 2.0f;

    g.setColour (ui::vidro);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (ui::verde.withAlpha (0.7f));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 6.0f, 1.3f);

    g.setColour (ui::vermelho);
    juce::Path setas;
    // The arrow tips point outward, centred about 0.55 a from each edge.
    setas.addTriangle (0.55f * a + 4.0f, cy - 6.0f, 0.55f * a + 4.0f, cy + 6.0f, 0.55f * a - 5.0f, cy);
    setas.addTriangle (w - 0.55f * a - 4.0f, cy - 6.0f, w - 0.55f * a - 4.0f, cy + 6.0f, w - 0.55f * a + 5.0f, cy);
    g.fillPath (setas);

    juce::Rectangle<float> texto (area.getX() + a, area.getY() + 2.0f, std::max (0.0f, w - 2.0f * a), std::max (0.0f, h - 4.0f));
    // Without atual, or with an index out of range, there is no group and the label falls back to
    // "-" unless rotuloProprio gives one.
    const int i = atual ? atual() : -1;
    const bool valido = i >= 0 && i < int (itens.size());
    const juce::String grupo = valido ? itens[size_t (i)].first : juce::String();
    const juce::String proprio = rotuloProprio ? rotuloProprio() : juce::String();
    const juce::String rotulo = proprio.isNotEmpty() ? proprio : valido ? itens[size_t (i)].second
                                                                        : juce::String ("-");

    if (grupo.isNotEmpty())
    {
        // The group line takes the top 42 % of the height, in capitals; the label fits in the rest
        // on one line, squeezed to 80 % width if needed.
        const float t = std::min (texto.getHeight(), 0.42f * h);
        g.setColour (ui::lima);
        g.setFont (ui::din (12.5f));
        g.drawText (ui::maiusculas (grupo), texto.removeFromTop (t), juce::Justification::centredBottom, true);
    }
    g.setColour (ui::creme);
    g.setFont (ui::din (fonte).boldened());
    g.drawFittedText (rotulo, texto.toNearestInt(), juce::Justification::centred, 1, 0.8f);
}

// --- Medidor ------------------------------------------------------------------------------------------

Medidor::Medidor (const Cena& c) : cena (c)
{
    setInterceptsMouseClicks (false, false);
}

float Medidor::preenchimento (float nivel)
{
    // The negated test makes zero, negative and NaN levels all give an empty meter.
    if (! (nivel > 0.0f))
        return 0.0f;
    // Levels map linearly in dB from -48 to 0: a level of 0.5 is about -6 dB and fills 0.875;
    // above 1 the clamp holds at 1.
    const float db = std::max (-48.0f, 20.0f * std::log10 (nivel));
    return juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 48.0f);
}

void Medidor::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (ui::vidro);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (ui::verde.withAlpha (0.4f));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 6.0f, 1.0f);

    const float lh = std::min (h, 16.0f);
    g.setColour (ui::lima);
    g.setFont (ui::din (12.5f));
    g.drawText (juce::String::fromUTF8 (u8"SAÍDA"), juce::Rectangle<float> (x + 8.0f, y, w - 8.0f, lh), juce::Justification::centredLeft, true);

    const float u = preenchimento (cena.nivel);
    // 26 equal slots over the width less an 8 px margin on each side.
    const float s = std::max (w - 16.0f, 0.0f) / 26.0f;
    for (int i = 0; i < 26; ++i)
    {
        // Colours by position with t = i/25: 18 green, then 5 lime (t 0.72 to 0.88) and 3 red; a
        // segment lights while the fill reaches its t, so 0.875 lights the first 22.
        const float t = float (i) / 25.0f;
        const auto cor = t > 0.88f ? ui::vermelho : t > 0.7f ? ui::lima
                                                             : ui::verde;
        g.setColour (u < t ? cor.withAlpha (0.12f) : cor);
        g.fillRoundedRectangle (x + 8.0f + float (i) * s + 1.0f, y + lh + 5.0f, s - 2.0f, std::max (h - lh - 10.0f, 0.0f), 1.5f);
    }
}
