#pragma once

#include "Relogio.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The play head the Standalone gives the processor: the block's position as the transport said it,
// set by the audio callback before the block is processed and read by the processor on the same thread.
class CabecaStandalone : public juce::AudioPlayHead
{
public:
    Relogio::Posicao posicao;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (posicao.tocando);
        info.setPpqPosition (posicao.ppq);
        info.setBpm (posicao.tempo);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (posicao.amostras);
        return info;
    }
};
