// The editor's paint time per frame (software renderer), median over many frames, at the design size and
// at the largest size, and the rain alone.
#include "editor/QuibadorEditor.h"
#include "processor/Entradas.h"
#include "../tools/host/HostOffline.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <typeinfo>
#include <chrono>
#include <cstdio>

namespace
{
double mediana (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

// Times only `quadro`; `antes` (the audio and the clock tick that lead to the frame) runs untimed.
template <typename A, typename F>
double medir (int quadros, A&& antes, F&& quadro)
{
    std::vector<double> tempos;
    for (int i = 0; i < quadros; ++i)
    {
        antes (i);
        const auto inicio = std::chrono::steady_clock::now();
        quadro (i);
        tempos.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - inicio).count());
    }
    return mediana (tempos);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuibadorProcessor processador;
    processador.definirParametro (quibador::P_ARRANJO, 1.0f);
    HostOffline host (processador, 48000.0, 1600);
    host.tocando = true;
    juce::AudioBuffer<float> audio (2, 1600);
    juce::MidiBuffer midi;
    for (int i = 0; i < 30 * 10; ++i) // ten seconds of the song: the scene is live
        host.processar (audio, midi);

    quibadorSemAbertura (&processador);
    QuibadorEditor editor (processador);
    // 300 frames of the playing song at a size, the audio and the clock tick between them untimed.
    const auto quadros = [&] (int w, int h) {
        editor.setSize (w, h);
        juce::Image quadro (juce::Image::ARGB, w, h, true);
        return medir (300, [&] (int) {
            host.processar (audio, midi);
            editor.avancar (1.0 / 30.0);
        }, [&] (int) {
            juce::Graphics g (quadro);
            editor.paintEntireComponent (g, false);
        });
    };
    std::printf ("editor paint time per frame (median of 300 frames, software renderer, rain and panels on)\n");
    for (const auto& [w, h] : { std::pair { 1180, 854 }, std::pair { 1770, 1281 } })
    {
        const double ms = quadros (w, h);
        std::printf ("  %4d x %4d   %6.2f ms   (%4.1f %% of a core at 30 frames a second)\n", w, h, ms, ms * 30.0 / 10.0);
    }
    // The same frame with the children painted by the framework over the editor's background.
    editor.comporQuadro (false);
    std::printf ("  1180 x  854 with the children painted by the framework: %6.2f ms\n", quadros (1180, 854));
    editor.comporQuadro (true);

    {
        // Where a frame's time goes: each child alone, drawn from scratch, at the design size.
        editor.setSize (1180, 854);
        juce::Image quadro (juce::Image::ARGB, 1180, 854, true);
        std::printf ("  per child at 1180 x 854 (median of 90 frames):\n");
        for (auto* filho : editor.getChildren())
        {
            if (! filho->isVisible())
                continue;
            const double ms = medir (90, [&] (int) {
                host.processar (audio, midi);
                editor.avancar (1.0 / 30.0);
            }, [&] (int) {
                juce::Graphics g (quadro);
                // as the parent paints it: clipped to its bounds
                g.addTransform (juce::AffineTransform::translation (filho->getPosition().toFloat()).followedBy (filho->getTransform()));
                if (g.reduceClipRegion (filho->getLocalBounds()))
                    filho->paintEntireComponent (g, false);
            });
            if (ms >= 0.1)
                std::printf ("    %-28s %6.2f ms\n", typeid (*filho).name(), ms);
        }
    }
    {
        // The intro over the editor, frame by frame through its 7.1 s (the exit reuses one frozen frame).
        QuibadorProcessor outro;
        QuibadorEditor comIntro (outro);
        juce::Image quadro (juce::Image::ARGB, 1180, 854, true);
        const double ms = medir (213, [&] (int) { comIntro.avancar (1.0 / 30.0); }, [&] (int) {
            juce::Graphics g (quadro);
            comIntro.paintEntireComponent (g, false);
        });
        std::printf ("  with the intro scene, 1180 x 854 (median of its 213 frames): %6.2f ms\n", ms);
    }

    Chuva chuva (1180, 854);
    juce::Image quadro (juce::Image::ARGB, 1180, 854, true);
    const double ms = medir (300, [&] (int) { chuva.avancar (1.0f / 30.0f, 1.0f); }, [&] (int i) {
        juce::Graphics g (quadro);
        chuva.desenhar (g, 1.0f, i / 30.0, 0.0f);
    });
    std::printf ("  rain alone, 1180 x 854: %6.2f ms\n", ms);
    return 0;
}
