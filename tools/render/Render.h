#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// quibador-render: plays the plug-in offline with a simulated host and writes a WAV file.
// Returns the process exit code; messages go to `saida` (progress, result) and `erro` (problems).
int executarRender (const juce::StringArray& argumentos, std::ostream& saida, std::ostream& erro);

// Only reads the arguments, as executarRender does first: 0 when they are good, else 2 with the problem in
// `erro`. Nothing is read, written or rendered (the command-line fuzz target).
int conferirArgumentosRender (const juce::StringArray& argumentos, std::ostream& erro);

extern const char* const AJUDA_RENDER;
