#pragma once

#include "processor/QuibadorProcessor.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The compatibility corpus (tests/data/compat): states saved by one version of the plug-in in every form a
// host, the Standalone or the player keeps them, and what that version read from each. Shared by the tool
// that makes the corpus and by the test that every later build reads it alike.
namespace corpus
{
// What a loaded state is, field by field, in a fixed order: the 23 parameters by id, the melody, every
// saved attribute as the processor holds it (not as the file spells it, so that a renamed attribute or
// one read with another meaning shows), and a fingerprint of the first bars it plays.
using Retrato = std::vector<std::pair<juce::String, juce::String>>;

Retrato retratar (QuibadorProcessor& processador);

// The first 4 bars at 120 BPM, 48 kHz, blocks of 512, from position 0: an FNV-1a hash of the samples'
// bits and the peak level.
std::pair<juce::String, float> somDosPrimeirosCompassos (QuibadorProcessor& processador);

// One item of the corpus read into a fresh processor the way its format is read: the plug-in's state
// block, the Standalone's settings file, a user program file, the LV2 and VST3 states in Ardour's session.
// Items are named by their path inside the corpus folder (an Ardour item also by its track: "...#LV2").
// Extra fields of the container (the Standalone's tempo) are added to `extras`. Returns an error or "".
juce::String carregar (const juce::File& pasta, const juce::String& item, QuibadorProcessor& processador,
                       Retrato& extras);

// The corpus' manifest: "[item]" sections of "key=value" lines, "#" comments.
using Manifesto = std::vector<std::pair<juce::String, Retrato>>;
Manifesto lerManifesto (const juce::File& arquivo);
juce::String escreverManifesto (const Manifesto& manifesto, const juce::String& cabecalho);
} // namespace corpus
