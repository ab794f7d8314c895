/*
 * A 16-column step editor. It reads each step from the processor's atomic step array, turns
 * clicks, drags and wheel turns into edited step values, and writes them back through escrever,
 * which also repaints. Every edit starts from the stored step, so the drawing always shows the
 * processor's state and no local copy of the steps is kept. A drag is spread over three calls:
 * mouseDown arms it, mouseDrag changes the degree once the pointer has moved far enough, and
 * mouseUp toggles the step only when nothing moved. Painting reads the same steps and the shared
 * read-only Cena for the playing step, the record flash, the key and the scale.
 */
#include "Passos.h"
#include "Terminal.h"

#include "../processor/QuibadorProcessor.h"
#include "../scenes/Ui.h"
#include "../theory/Escalas.h"
#include "../theory/Ima.h"
#include "../theory/Seletor.h"

#include <cmath>

namespace
{
// Width of one column in component units, so x / COLUNA gives the column: x = 110 falls in column
// 2. A cell is 46 wide and starts 3 units into its column.
constexpr int COLUNA = 52;
} // namespace

Passos::Passos (QuibadorProcessor& p, const Cena& c) : processador (p), cena (c) {}

// Every edit goes to the processor first and is then repainted, so paint reads it back from
// processador.passos.
void Passos::escrever (int indice, quibador::Step passo)
{
    processador.escreverPasso (indice, passo);
    repaint();
}

void Passos::mouseDown (const juce::MouseEvent& e)
{
    // Right-clicks change nothing here.
    if (e.mods.isPopupMenu())
        return; // the editor's menu
    const int mx = e.getPosition().x, my = e.getPosition().y;
    const int c = mx / COLUNA;
    // Integer division truncates toward zero, so x from -51 to -1 would give column 0 without the
    // mx < 0 test. c > 15 rejects x from 832 on.
    if (mx < 0 || c > 15)
        return;
    // Cleared on every press, so a press outside the note cell cannot continue an earlier drag.
    arrastando = -1;
    auto passo = processador.passos[c].load();
    // Vertical bands: up to 71 is the note cell, 78 to 103 is the octave button and 110 on is the
    // tie button. Presses between the bands do nothing.
    if (my <= 71)
    {
        // Only arms the drag. The on/off toggle waits for mouseUp, so a drag does not also switch
        // the step.
        arrastando = c;
        yInicial = my;
        grauInicial = passo.grau;
        moveu = false;
    }
    else if (my >= 78 && my <= 103)
    {
        // The octave cycles -1 → 0 → +1 → -1. Values of 0 or below go up by one, and +1 wraps to
        // -1.
        passo.oitava = int8_t (passo.oitava <= 0 ? passo.oitava + 1 : -1);
        escrever (c, passo);
    }
    else if (my >= 110)
    {
        // Any non-zero tie counts as on and is toggled to 0; zero becomes 1.
        passo.liga = passo.liga ? 0 : 1;
        escrever (c, passo);
    }
}

void Passos::mouseDrag (const juce::MouseEvent& e)
{
    // Only drags that began on a note cell have arrastando set.
    if (arrastando < 0)
        return;
    const int d = yInicial - e.getPosition().y;
    // d is positive when the pointer moved up. The first 11 units are a dead zone; once moveu is
    // set, every position counts, even back inside that zone.
    if (std::abs (d) <= 11 && ! moveu)
        return;
    moveu = true;
    auto passo = processador.passos[arrastando].load();
    // One degree per 12 units, measured from the degree at the press and truncated toward zero.
    // Starting at 2, 30 units up gives 2 + 2 = 4, and 30 down gives 2 - 2 = 0. The result is held
    // within -7..14.
    passo.grau = int8_t (juce::jlimit (-7, 14, grauInicial + d / 12));
    // Changing the degree also switches the step on.
    passo.ativo = 1;
    escrever (arrastando, passo);
}

void Passos::mouseUp (const juce::MouseEvent&)
{
    // A press on a note cell that never passed the dead zone is a click, so it toggles the step.
    if (arrastando >= 0 && ! moveu)
    {
        auto passo = processador.passos[arrastando].load();
        passo.ativo = passo.ativo ? 0 : 1;
        escrever (arrastando, passo);
    }
    arrastando = -1;
}

void Passos::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& roda)
{
    const int mx = e.getPosition().x, my = e.getPosition().y;
    const int c = mx / COLUNA;
    // The wheel acts over the note-cell rows only.
    if (mx < 0 || c > 15 || my > 72)
        return;
    auto passo = processador.passos[c].load();
    // Each wheel event moves exactly one degree, whatever the delta's size, with the same -7..14
    // range as a drag.
    passo.grau = int8_t (juce::jlimit (-7, 14, passo.grau + (roda.deltaY > 0.0f ? 1 : -1)));
    passo.ativo = 1;
    escrever (c, passo);
}

int Passos::notaMostrada (const quibador::Step& s, int passo, int modoIma, const Cena& cena, bool comIma)
{
    // Flattens degree and octave into one scale index, seven degrees per octave: grau 3 with
    // oitava -1 gives -4.
    int i = s.grau + 7 * s.oitava;
    // In mode 2 the magnet pulls every step toward the chord; in mode 1 it pulls only even indices
    // (columns labelled 1, 3, 5…). With comIma false the raw note comes back, which paint uses for
    // comparison.
    if (comIma && (modoIma == 2 || (modoIma == 1 && passo % 2 == 0)))
        i = quibador::imantar (i, cena.acorde);
    // The scale index becomes semitones in the chosen scale, which are added to 60 plus the key's
    // semitone.
    return cena.tom + 60 + quibador::semitons (quibador::ESCALAS[cena.escala], i);
}

void Passos::botao (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& texto, bool ligado, juce::Colour cor)
{
    // A lit button is filled with its colour and gets dark text; an unlit one is dark with dimmed
    // cream text.
    g.setColour (ligado ? cor : juce::Colour (0xE0081009));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
    g.setColour (ligado ? juce::Colour (0xFF050505) : ui::creme.withAlpha (0.7f));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (texto, r, juce::Justification::centred, true);
}

juce::Colour Passos::corDaCelula (int c, const quibador::Step& s) const
{
    // A column is the current one only while the transport plays and the melody sits on it.
    const bool atual = cena.tocando && c == cena.passoMelodia;
    // The red flash of a recorded step decays exponentially with a 0.35 s time constant: 0.35 s
    // after tGravado it is e^-1 ≈ 0.37 of full. Only column passoGravado flashes, and only while
    // tGravado is at least -1.
    const float f = c == cena.passoGravado && cena.tGravado >= -1.0 ? float (std::exp (-(cena.agora - cena.tGravado) / 0.35)) : 0.0f;
    // Inactive cells alternate shades by group of four: c & 4 is non-zero for columns 4–7 and
    // 12–15, which marks bars.
    const juce::Colour cor = s.ativo ? (atual ? juce::Colours::white : ui::verde)
                                     : (atual ? juce::Colour (0xFF1D3A24) : (c & 4) ? juce::Colour (0xE00C160E)
                                                                                    : juce::Colour (0xE0081009));
    return cor.interpolatedWith (ui::vermelho, f);
}

void Passos::paint (juce::Graphics& g)
{
    // The magnet mode is read once per paint and shared by all 16 columns.
    const int modoIma = quibador::indiceSeletor (processador.valores[quibador::P_IMA]->load(), quibador::opcoes (quibador::P_IMA));
    for (int c = 0; c < 16; ++c)
    {
        const auto s = processador.passos[c].load();
        const float x = float (COLUNA * c + 3);
        const auto cor = corDaCelula (c, s);
        const juce::Rectangle<float> celula (x, 0.0f, 46.0f, 72.0f);
        juce::Colour texto;
        if (s.ativo)
        {
            g.setColour (ui::verde.withAlpha (0.35f));
            // An active step gets a green halo 4 units beyond its cell.
            g.fillRoundedRectangle (x - 4.0f, -4.0f, 54.0f, 80.0f, 8.0f);
            g.setColour (cor);
            g.fillRoundedRectangle (celula, 6.0f);
            g.setColour (juce::Colours::white.withAlpha (0.25f));
            g.fillRoundedRectangle (x, 0.0f, 46.0f, 21.6f, 6.0f);
            g.setColour (juce::Colours::black.withAlpha (0.85f));
            g.drawRoundedRectangle (celula, 6.0f, 1.3f);
            if (s.liga)
            {
                g.setColour (ui::lima);
                // The tie mark starts inside the cell and reaches across the gap toward the next
                // column's cell.
                g.fillRect (x + 44.0f, 50.0f, 10.0f, 6.0f);
            }
            texto = juce::Colour (0xFF04140A);
        }
        else
        {
            g.setColour (cor);
            g.fillRoundedRectangle (celula, 6.0f);
            g.setColour (juce::Colours::black.withAlpha (0.85f));
            g.drawRoundedRectangle (celula, 6.0f, 1.3f);
            texto = ui::creme.withAlpha (0.4f);
        }

        // Step numbers on the first step of each group of four are brighter.
        g.setColour (texto.withMultipliedAlpha (c % 4 == 0 ? 0.9f : 0.6f));
        g.setFont (ui::din (12.0f));
        g.drawText (juce::String (c + 1), juce::Rectangle<float> (x + 5.0f, 3.0f, 36.0f, 66.0f), juce::Justification::topLeft, true);

        const int nota = notaMostrada (s, c, modoIma, cena);
        // The red dot appears only on active steps whose magnet-applied note differs from the raw
        // note, so notaMostrada runs twice.
        if (s.ativo && nota != notaMostrada (s, c, modoIma, cena, false))
        {
            const juce::Rectangle<float> marca (x + 34.0f, 5.0f, 7.0f, 7.0f);
            g.setColour (ui::vermelho);
            g.fillEllipse (marca);
            g.setColour (juce::Colours::white.withAlpha (0.8f));
            g.drawEllipse (marca, 1.0f);
        }

        g.setColour (texto);
        g.setFont (ui::impact (21.0f));
        g.drawText (nomeNota (nota), juce::Rectangle<float> (x, 0.0f, 46.0f, 44.0f), juce::Justification::centredBottom, true);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        // The arrow shows a degree above the first seven (7 and up) or below it (negative).
        const juce::String seta = s.grau >= 7 ? juce::String::fromUTF8 (u8" ↑") : s.grau < 0 ? juce::String::fromUTF8 (u8" ↓")
                                                                                             : juce::String();
        // The label folds the degree into 1..7 with a non-negative modulo: grau -3 gives (-3 % 7 +
        // 7) % 7 + 1 = 5, shown as "grau 5 ↓".
        g.drawText ("grau " + juce::String ((s.grau % 7 + 7) % 7 + 1) + seta, juce::Rectangle<float> (x, 48.0f, 46.0f, 16.0f),
                    juce::Justification::centred, true);

        // The octave button is lit whenever the octave is not zero.
        botao (g, { x, 78.0f, 46.0f, 22.0f }, s.oitava > 0 ? "+1" : s.oitava == 0 ? "0"
                                                                                  : "-1",
               s.oitava != 0, ui::vermelho);
        botao (g, { x, 110.0f, 46.0f, 22.0f }, s.liga ? "LIGA" : "", s.liga != 0, ui::lima);
    }
}
