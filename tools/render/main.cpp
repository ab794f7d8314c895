/*
 * Starts the framework, converts the arguments (exit code 2 when refused) and returns
 * executarRender's exit code.
 */
#include "Render.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto argumentos = argumentosDeArgv (argc, argv, std::cerr);
    if (! argumentos)
        return 2;
    return executarRender (*argumentos, std::cout, std::cerr);
}
