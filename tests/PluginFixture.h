#pragma once

#include "processor/QuibadorProcessor.h"
#include "../tools/host/HostOffline.h"

#include <gtest/gtest.h>

#include <vector>

// A left-button mouse event on a component, as the framework would deliver it.
inline juce::MouseEvent rato (juce::Component& c, juce::Point<float> p, juce::Point<float> baixo)
{
    const auto agora = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, agora, baixo, agora, 1, p != baixo);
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
