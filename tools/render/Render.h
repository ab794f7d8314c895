#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>

// quibador-render: plays the plug-in offline with a simulated host and writes a WAV file.
// Returns the process exit code; messages go to `saida` (progress, result) and `erro` (problems).
int executarRender (const juce::StringArray& argumentos, std::ostream& saida, std::ostream& erro);

// The arguments of main (without the program's name) as text; an argument that is not valid UTF-8 is
// refused with a message in `erro` (the framework's conversion would read and write past its buffer).
std::optional<juce::StringArray> argumentosDeArgv (int argc, const char* const* argv, std::ostream& erro);

// Only reads the arguments, as executarRender does first: 0 when they are good, else 2 with the problem in
// `erro`. Nothing is read, written or rendered (the command-line fuzz target).
int conferirArgumentosRender (const juce::StringArray& argumentos, std::ostream& erro);

extern const char* const AJUDA_RENDER;
