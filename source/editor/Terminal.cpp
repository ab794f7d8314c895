/*
 * Names MIDI notes, keeps a log of timestamped lines shown with a typing effect, and traces the
 * processor's output ring. Terminal and Osciloscopio are separate components with the same bounds,
 * and both take the wave's band from the static faixaDaOnda. That way the text stops above the
 * band and the wave stays inside it. Both let mouse clicks pass through.
 */
#include "Terminal.h"

#include "../processor/QuibadorProcessor.h"
#include "../scenes/Ui.h"
#include "../theory/Escalas.h"

#include <cmath>

juce::String nomeNota (int nota)
{
    // Wrapped twice so that a negative note still gives a class from 0 to 11, and the octave uses
    // floor: -1 gives class 11 in octave -3.
    const int classe = ((nota % 12) + 12) % 12;
    const int oitava = int (std::floor (double (nota) / 12.0)) - 2;
    char nome[16];
    std::snprintf (nome, sizeof (nome), "%s%d", quibador::NOTAS[classe], oitava);
    return nome;
}

Terminal::Terminal (const Cena& c) : cena (c)
{
    setInterceptsMouseClicks (false, false);
}

void Terminal::escrever (const juce::String& linha)
{
    registro.push_back ({ linha, cena.agora });
    if (registro.size() > 6)
        registro.erase (registro.begin());
}

std::vector<int> Terminal::caracteresVisiveis() const
{
    std::vector<int> visiveis;
    double fimAnterior = 0.0;
    for (const auto& linha : registro)
    {
        // A line starts typing when the line before it has finished, or at its own stamp if that
        // is later. Line A of 60 characters stamped at 0 ends at 0.5 s. Line B stamped at 0.2 then
        // starts at 0.5, and at agora 0.6 it shows int (0.1 * 120) = 12 characters.
        const double inicio = std::max (fimAnterior, linha.tempo);
        const int comprimento = linha.texto.length();
        visiveis.push_back (cena.agora < inicio ? 0 : std::min (comprimento, int ((cena.agora - inicio) * 120.0)));
        fimAnterior = inicio + comprimento / 120.0;
    }
    return visiveis;
}

void Terminal::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xF0020604));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (ui::verde.withAlpha (0.45f));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, area.getWidth() - 1.0f),
                            std::max (0.0f, area.getHeight() - 1.0f), 6.0f, 1.2f);

    const auto fonte = ui::mono (12.0f);
    g.setFont (fonte);
    const float x0 = area.getX() + 10.0f, y0 = area.getY() + 6.0f;
    const float w = std::max (0.0f, area.getWidth() - 20.0f), h = std::max (0.0f, area.getHeight() - 12.0f);
    // Text rows share the height above the wave band, up to 15.5 each; once that room runs out,
    // the later rows get zero height.
    float restante = h - faixaDaOnda (area).getHeight();
    float topo = y0;

    const auto visiveis = caracteresVisiveis();
    for (size_t i = 0; i < registro.size(); ++i)
    {
        const float linha = std::min (restante, 15.5f);
        const bool ultima = i + 1 == registro.size();
        const auto mostrado = registro[i].texto.substring (0, visiveis[i]);
        // Older lines are dimmer, with alpha 0.35 plus 0.1 per index. The newest line is full
        // green and carries a cursor just after its typed text, shown for 0.5 s of every 0.9 s.
        g.setColour (ultima ? ui::verde : ui::verde.withAlpha (0.35f + 0.1f * float (i)));
        g.drawText (mostrado, juce::Rectangle<float> (x0, topo, w, linha), juce::Justification::centredLeft, true);
        if (ultima && std::fmod (cena.agora, 0.9) < 0.5)
        {
            g.setColour (ui::verde);
            g.fillRect (x0 + fonte.getStringWidthFloat (mostrado) + 2.0f, topo + 2.0f, 7.0f, linha - 4.0f);
        }
        topo += linha;
        restante -= linha;
    }
}

juce::Rectangle<float> Terminal::faixaDaOnda (juce::Rectangle<float> area)
{
    const float x0 = area.getX() + 10.0f, y0 = area.getY() + 6.0f;
    const float w = std::max (0.0f, area.getWidth() - 20.0f), h = std::max (0.0f, area.getHeight() - 12.0f);
    const float s = std::min (h, 34.0f);
    return { x0, y0 + h - s, w, s };
}

Osciloscopio::Osciloscopio (const QuibadorProcessor& p) : processador (p)
{
    setInterceptsMouseClicks (false, false);
}

void Osciloscopio::paint (juce::Graphics& g)
{
    const auto faixa = Terminal::faixaDaOnda (getLocalBounds().toFloat());
    const float x0 = faixa.getX(), w = faixa.getWidth(), s = faixa.getHeight(), meio = faixa.getCentreY();
    g.setColour (ui::verde.withAlpha (0.15f));
    g.drawHorizontalLine (int (meio), x0, x0 + w);
    juce::Path onda;
    const int pos = processador.posOnda.load();
    // The older half of the ring.
    constexpr int n = QuibadorProcessor::TAMANHO_ONDA, metade = n / 2;
    for (int j = 0; j < metade; ++j)
    {
        // Walks metade slots from pos + metade, wrapping modulo n. Each sample is multiplied by
        // 1.6 and clamped, so it reaches at most half the band above or below the middle.
        const float v = juce::jlimit (-1.0f, 1.0f, 1.6f * processador.onda[(pos + metade + j) % n].load (std::memory_order_relaxed));
        const juce::Point<float> ponto (x0 + float (j) * w / float (metade - 1), meio - v * s / 2.0f);
        if (j == 0)
            onda.startNewSubPath (ponto);
        else
            onda.lineTo (ponto);
    }
    // A wide faint stroke under a thin bright one gives the trace its glow.
    g.setColour (ui::verde.withAlpha (0.25f));
    g.strokePath (onda, juce::PathStrokeType (4.0f));
    g.setColour (ui::verde);
    g.strokePath (onda, juce::PathStrokeType (1.3f));
}
