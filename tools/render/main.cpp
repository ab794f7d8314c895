#include "Render.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray argumentos;
    for (int i = 1; i < argc; ++i)
        argumentos.add (juce::String::fromUTF8 (argv[i]));
    return executarRender (argumentos, std::cout, std::cerr);
}
