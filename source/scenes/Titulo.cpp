#include "Titulo.h"

#include "Pintura.h"
#include "Ui.h"

#include <cmath>

const char* const Titulo::CREDITO = u8"QUIBADOR AUDIO · FEITO PARA A NOITE";

Titulo::Titulo (const Cena& c, Parte p)
    : cena (c),
      parte (p),
      nome (textoEmPath ("QUIBADOR", ui::impact (124.0f), 2.0f, 112.0f)),
      numero (textoEmPath ("24600", ui::impact (54.0f), 4.0f, 178.0f))
{
    setInterceptsMouseClicks (false, false);
}

float Titulo::glitch (const Cena& c)
{
    return std::max (c.flash (c.tGlitch, 0.12), std::fmod (float (c.agora), 3.7f) < 0.12f ? 1.0f : 0.0f);
}

float Titulo::franja (const Cena& c)
{
    return 1.5f + 5.0f * glitch (c) + 1.5f * c.flash (c.tCaixa, 0.1);
}

void Titulo::paint (juce::Graphics& g)
{
    const float t = float (cena.agora);
    const bool tudo = parte == Parte::tudo;
    // Cut into bands, the chrome, its highlight and its outline are laid band by band: all three go with the
    // chrome then, so that the pixels two bands share are laid in the same order.
    const bool emFaixas = glitch (cena) >= GLITCH_EM_FAIXAS;
    const int camadas = tudo                          ? todasAsCamadas
                        : parte == Parte::franjas     ? franjas
                        : parte == Parte::cromo       ? (emFaixas ? cromo | brilho | contorno : cromo)
                        : emFaixas                    ? 0
                        : parte == Parte::brilhoENeon ? brilho
                                                      : contorno;
    nomeComGlitch (g, nome, t, glitch (cena), franja (cena), camadas);
    // The number and the small lines lie apart from the name (and from each other): drawn with the name's
    // highlight and outline, they give the same picture as drawn after the whole name.
    if (tudo || parte == Parte::brilhoENeon)
        neon (g, numero, 0.75f + 0.25f * std::sin (23.0f * t) * std::sin (3.1f * t) + 0.3f * cena.flash (cena.tBumbo, 0.12));
    if (! (tudo || parte == Parte::contornoELinhas))
        return;

    g.setColour (ui::verde);
    g.setFont (ui::din (16.0f).withExtraKerningFactor (0.14f));
    g.drawText (juce::String::fromUTF8 (u8"MÁQUINA DE MÚSICA CIBERNÉTICA"), juce::Rectangle<int> (178, 132, 270, 18),
                juce::Justification::left, true);
    g.setColour (ui::lima.withAlpha (0.85f));
    g.setFont (ui::din (14.0f).withExtraKerningFactor (0.1f));
    g.drawText (juce::String::fromUTF8 (u8"SYNTHWAVE · DARKWAVE · CYBERPUNK"), juce::Rectangle<int> (178, 154, 270, 16),
                juce::Justification::left, true);
    g.setColour (ui::creme.withAlpha (0.6f));
    g.drawText (juce::String::fromUTF8 (CREDITO), juce::Rectangle<int> (178, 172, 270, 16), juce::Justification::left, true);
}
