#pragma once

#include "processor/QuibadorProcessor.h"
#include "../tools/host/HostOffline.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A left-button mouse event on a component, as the framework would deliver it.
inline juce::MouseEvent rato (juce::Component& c, juce::Point<float> p, juce::Point<float> baixo)
{
    const auto agora = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, agora, baixo, agora, 1, p != baixo);
}

// Two images with the same size and the same pixels.
inline bool iguais (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// What a drawing routine paints into a fresh transparent image.
inline juce::Image pintar (const std::function<void (juce::Graphics&)>& pintura, int w = 240, int h = 80)
{
    juce::Image imagem (juce::Image::ARGB, w, h, true);
    juce::Graphics g (imagem);
    pintura (g);
    return imagem;
}

// A component as it paints itself (with its children) at a pixel scale.
inline juce::Image pintar (juce::Component& c, float escala = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, escala);
}

// A processor prepared at 48 kHz in an offline host, with helpers to feed blocks and read events.
class PluginFixture : public testing::Test
{
protected:
    static constexpr double TAXA = 48000.0;
    static constexpr int BLOCO = 512;

    QuibadorProcessor processador;
    HostOffline host { processador, TAXA, BLOCO };
    juce::AudioBuffer<float> audio { 2, BLOCO };

    // One block of n samples with the given MIDI.
    void bloco (int n = BLOCO, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, n);
        host.processar (vista, midi);
    }

    static juce::MidiBuffer notaOn (int nota, int amostra = 0, int velocidade = 100)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOn (1, nota, juce::uint8 (velocidade)), amostra);
        return m;
    }

    static juce::MidiBuffer notaOff (int nota, int amostra = 0)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOff (1, nota), amostra);
        return m;
    }

    std::vector<Evento> eventos()
    {
        std::vector<Evento> lidos;
        Evento e;
        while (processador.lerEvento (e))
            lidos.push_back (e);
        return lidos;
    }

    void parametro (int indice, float valor) { processador.definirParametro (indice, valor); }
    float valor (int indice) const { return processador.valores[indice]->load(); }
};
