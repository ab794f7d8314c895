#pragma once

#include "../theory/Melodia.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Entry points for an outside driver (test rigs, scripts, video capture). The plug-in never calls them.
// Each takes a processor or editor pointer first and does nothing unless it is one of ours.

// Advances a Quibador editor's animation by that many seconds.
void quibadorAvancar (juce::AudioProcessorEditor* editor, double segundos);
// Reads step 0..15 of the melody (a rest for anything else).
quibador::Step quibadorPasso (juce::AudioProcessor* processador, int indice);
// Decrees a new melody as the "DECRETO" button does, without a terminal line; returns its number, or 0.
int quibadorDecreto (juce::AudioProcessor* processador);
// Pulls the current program's track.
void quibadorPuxar (juce::AudioProcessor* processador);
// Clicks the editor's "DECRETO" button.
void quibadorClicarDecreto (juce::AudioProcessorEditor* editor);
// Editors created afterwards start without the intro.
void quibadorSemAbertura (juce::AudioProcessor* processador);
// Renders the intro in portrait (1080 x 1920 pixels) to numbered files in a folder, at that many frames per
// second: "empe_000.jpg" ... while the scene is before its exit at 6 s, PNG from then on.
void quibadorAberturaEmPe (juce::AudioProcessor* processador, juce::File pasta, int quadrosPorSegundo);
