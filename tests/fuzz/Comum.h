#pragma once

// What every fuzz target shares: the framework started once, a failed check that ends the run (libFuzzer
// then keeps the input as a crash), and the reading of the input's bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* dados, size_t tamanho);

// The framework's message manager and singletons, for the whole run (the processor starts a timer).
inline void iniciarJuce()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI(); // never destroyed: the run ends by exit()
    (void) juce;
}

// A property that must hold: printed and aborted when it does not.
#define EXIGIR(condicao, ...)                                                             \
    do                                                                                    \
    {                                                                                     \
        if (! (condicao))                                                                 \
        {                                                                                 \
            std::fprintf (stderr, "FALHOU: %s (%s:%d)\n", #condicao, __FILE__, __LINE__); \
            std::fprintf (stderr, __VA_ARGS__);                                           \
            std::fprintf (stderr, "\n");                                                  \
            std::abort();                                                                 \
        }                                                                                 \
    } while (false)
