#pragma once

#include "engine/Notas.h"
#include "../tools/host/HostOffline.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>
#include <utility>
#include <vector>

// A note the plug-in sent to its live MIDI out, at its sample counted from the start of the recording.
struct NotaSaida
{
    int64_t amostra = 0;
    int canal = 0, nota = 0;
    bool liga = false;

    bool operator== (const NotaSaida& o) const { return amostra == o.amostra && canal == o.canal && nota == o.nota && liga == o.liga; }
};

// The notes still sounding after a stream of note-ons and offs, as (channel, note).
inline std::set<std::pair<int, int>> soando (const std::vector<NotaSaida>& notas)
{
    std::set<std::pair<int, int>> s;
    for (const auto& n : notas)
    {
        if (n.liga)
            s.insert ({ n.canal, n.nota });
        else
            s.erase ({ n.canal, n.nota });
    }
    return s;
}

// What a plug-in plays, block after block, as a receiving instrument and a listener get it: the notes of
// its live MIDI out and the left channel of its audio.
class Gravacao
{
public:
    std::vector<NotaSaida> notas;
    std::vector<float> esquerda;

    // Samples played so far.
    int64_t amostras() const { return int64_t (esquerda.size()); }

    // Plays `total` samples through the host in blocks of `bloco`; `entrada` holds MIDI for the plug-in at
    // sample positions counted from the start of this call.
    void tocar (HostOffline& host, int total, int bloco = 512, const juce::MidiBuffer& entrada = {})
    {
        juce::AudioBuffer<float> audio (host.canais(), std::max (1, bloco));
        for (int de = 0; de < total; de += bloco)
        {
            const int n = std::min (bloco, total - de);
            juce::MidiBuffer midi;
            for (const auto m : entrada)
                if (m.samplePosition >= de && m.samplePosition < de + n)
                    midi.addEvent (m.getMessage(), m.samplePosition - de);
            juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), host.canais(), n);
            host.processar (vista, midi);
            for (const auto m : midi)
            {
                const auto msg = m.getMessage();
                if (msg.isNoteOnOrOff())
                    notas.push_back ({ amostras() + m.samplePosition, msg.getChannel(), msg.getNoteNumber(), msg.isNoteOn() });
            }
            esquerda.insert (esquerda.end(), vista.getReadPointer (0), vista.getReadPointer (0) + n);
        }
    }

    // The notes of one part's channel (on and off), from sample `de` on.
    std::vector<NotaSaida> daParte (quibador::Parte parte, int64_t de = 0) const
    {
        std::vector<NotaSaida> r;
        for (const auto& n : notas)
            if (n.canal == quibador::CANAIS_PARTES[parte] && n.amostra >= de)
                r.push_back (n);
        return r;
    }

    // The note-ons alone of one part's channel, from sample `de` on.
    std::vector<NotaSaida> ligadas (quibador::Parte parte, int64_t de = 0) const
    {
        auto r = daParte (parte, de);
        r.erase (std::remove_if (r.begin(), r.end(), [] (const NotaSaida& n) { return ! n.liga; }), r.end());
        return r;
    }
};
