// The editor's frame times: the median and the 99th percentile of many frames at each size and pixel
// scale, playing and during the intro, composed by the editor and painted by the framework; each child
// alone; the rain alone. With a display (run it under Xvfb), also the editor in a window, through the
// framework's software renderer and through OpenGL.
#include "editor/QuibadorEditor.h"
#include "processor/Entradas.h"
#include "../tools/host/HostOffline.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace
{
struct Tempos
{
    double mediana, p99;
};

Tempos resumir (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return { v[v.size() / 2], v[std::min (v.size() - 1, size_t (double (v.size()) * 0.99))] };
}

// Processor time of the calling thread, in milliseconds: on a machine shared with other work, the time a
// frame takes to compute, not the time it waited for a core.
double msDoFio()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return 1000.0 * double (t.tv_sec) + 1.0e-6 * double (t.tv_nsec);
}

// Times only `quadro`; `antes` (the audio and the clock tick that lead to the frame) runs untimed.
template <typename A, typename F>
Tempos medir (int quadros, A&& antes, F&& quadro)
{
    std::vector<double> tempos;
    for (int i = 0; i < quadros; ++i)
    {
        antes (i);
        const double inicio = msDoFio();
        quadro (i);
        tempos.push_back (msDoFio() - inicio);
    }
    return resumir (std::move (tempos));
}

// One frame as a window of that pixel scale paints it: through the context the look and feel makes for a
// window's image (the editor's own while it is open), scaled to the window's pixels.
void pintarQuadro (QuibadorEditor& editor, juce::Image& quadro, float escala)
{
    auto contexto = juce::LookAndFeel::getDefaultLookAndFeel().createGraphicsContext (quadro, {}, juce::RectangleList<int> (quadro.getBounds()));
    contexto->addTransform (juce::AffineTransform::scale (escala));
    juce::Graphics g (*contexto);
    editor.paintEntireComponent (g, true);
}

// The kind of image a window on Linux paints into (the X server's shared memory, four bytes a pixel).
juce::Image imagemPara (const QuibadorEditor& editor, float escala)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt (float (editor.getWidth()) * escala),
                        juce::roundToInt (float (editor.getHeight()) * escala), true);
}

double cpuSegundos()
{
    rusage uso {};
    getrusage (RUSAGE_SELF, &uso);
    return double (uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) + 1.0e-6 * double (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec);
}

// An editor that times its own paint calls (on the OpenGL thread when a context renders it).
class EditorMedido : public QuibadorEditor
{
public:
    using QuibadorEditor::QuibadorEditor;
    void paint (juce::Graphics& g) override
    {
        const double inicio = msDoFio();
        QuibadorEditor::paint (g);
        const double ms = msDoFio() - inicio;
        const juce::SpinLock::ScopedLockType trava (travaTempos);
        tempos.push_back (ms);
    }
    std::vector<double> tirarTempos()
    {
        const juce::SpinLock::ScopedLockType trava (travaTempos);
        return std::exchange (tempos, {});
    }

private:
    juce::SpinLock travaTempos;
    std::vector<double> tempos;
};

int semErroX (Display*, XErrorEvent*) { return 0; }

} // namespace

namespace juce
{
// The framework's own step of its message loop (a loop that can stop and start again needs it).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Lets the message loop run for a while: the editor's 30 Hz clock ticks and the window repaints.
void rodar (int ms)
{
    const auto fim = juce::Time::getMillisecondCounter() + juce::uint32 (ms);
    while (juce::Time::getMillisecondCounter() < fim)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace

int main()
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0); // each line as it is measured
    const bool comTela = std::getenv ("DISPLAY") != nullptr;
    if (comTela)
    {
        // Outside an application object the framework leaves these to its host.
        XInitThreads();
        XSetErrorHandler (semErroX);
    }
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
    editor.usarOpenGl (false);
    const auto tocando = [&] (int) {
        host.processar (audio, midi);
        editor.avancar (1.0 / 30.0);
    };

    struct Caso
    {
        int w, h;
        float escala;
    };
    const Caso casos[] = { { 1180, 854, 1.0f }, { 1180, 854, 1.5f }, { 1180, 854, 2.0f }, { 826, 598, 1.0f }, { 1770, 1281, 1.0f } };

    std::printf ("editor frame times, software renderer, one frame = one whole repaint (median / 99th percentile of the\n"
                 "painting thread's processor time)\n");
    std::printf ("  size         pixel scale   playing (300 frames)      intro (its 213 frames)    playing, framework paints children\n");
    // QUIBADOR_BENCH_CASO=n measures case n alone (for a profiler); a larger n skips them all.
    const int so = std::getenv ("QUIBADOR_BENCH_CASO") != nullptr ? std::atoi (std::getenv ("QUIBADOR_BENCH_CASO")) : -1;
    // QUIBADOR_BENCH_SO_COMPOSTO=1 measures only the composed frame while playing (for a profiler).
    const bool soComposto = std::getenv ("QUIBADOR_BENCH_SO_COMPOSTO") != nullptr;
    for (const auto& k : casos)
    {
        if (so >= 0 && &k != casos + so)
            continue;
        editor.setSize (k.w, k.h);
        auto quadro = imagemPara (editor, k.escala);
        const auto composto = medir (300, tocando, [&] (int) { pintarQuadro (editor, quadro, k.escala); });
        if (soComposto)
        {
            std::printf ("  %4d x %4d    %4.2f        %6.2f / %6.2f ms\n", k.w, k.h, double (k.escala), composto.mediana, composto.p99);
            continue;
        }
        editor.comporQuadro (false);
        const auto framework = medir (150, tocando, [&] (int) { pintarQuadro (editor, quadro, k.escala); });
        editor.comporQuadro (true);

        // The intro over the editor, frame by frame through its 7.1 s (the exit reuses one frozen frame).
        QuibadorProcessor outro;
        QuibadorEditor comIntro (outro);
        comIntro.usarOpenGl (false);
        comIntro.setSize (k.w, k.h);
        auto quadroIntro = imagemPara (comIntro, k.escala);
        const auto avancarIntro = [&] (int) { comIntro.avancar (1.0 / 30.0); };
        const auto intro = medir (213, avancarIntro, [&] (int) { pintarQuadro (comIntro, quadroIntro, k.escala); });

        std::printf ("  %4d x %4d    %4.2f        %6.2f / %6.2f ms         %6.2f / %6.2f ms         %6.2f / %6.2f ms\n", k.w, k.h,
                     double (k.escala), composto.mediana, composto.p99, intro.mediana, intro.p99, framework.mediana, framework.p99);
    }

    if (so >= 0 && so < int (std::size (casos)))
        return 0;
    {
        // Where a frame's time goes: each child alone, drawn from scratch, at the design size and pixel
        // scales 1 and 2.
        editor.setSize (1180, 854);
        std::printf ("  per child at 1180 x 854, drawn from scratch (median of 60 frames), pixel scale 1 and 2:\n");
        for (auto* filho : editor.getChildren())
        {
            if (! filho->isVisible())
                continue;
            double ms[2] = {};
            for (const int e : { 1, 2 })
            {
                juce::Image quadro (juce::Image::ARGB, 1180 * e, 854 * e, true);
                const auto pintarFilho = [&] (int) {
                    juce::Graphics g (quadro);
                    // as the parent paints it: clipped to its bounds
                    g.addTransform (juce::AffineTransform::translation (filho->getPosition().toFloat())
                                        .followedBy (filho->getTransform())
                                        .scaled (float (e)));
                    if (g.reduceClipRegion (filho->getLocalBounds()))
                        filho->paintEntireComponent (g, false);
                };
                ms[e - 1] = medir (60, tocando, pintarFilho).mediana;
            }
            if (ms[1] >= 0.1)
                std::printf ("    %-28s %6.2f ms  %6.2f ms\n", typeid (*filho).name(), ms[0], ms[1]);
        }
    }

    {
        Chuva chuva (1180, 854);
        juce::Image quadro (juce::Image::ARGB, 1180, 854, true);
        const auto avancarChuva = [&] (int) { chuva.avancar (1.0f / 30.0f, 1.0f); };
        const auto t = medir (300, avancarChuva, [&] (int i) {
            juce::Graphics g (quadro);
            chuva.desenhar (g, 1.0f, i / 30.0, 0.0f);
        });
        std::printf ("  rain alone, drawn through the renderer, 1180 x 854: %6.2f ms\n", t.mediana);
    }

    if (! comTela)
    {
        std::printf ("no display: for the editor in a window, run under xvfb-run (with LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software OpenGL)\n");
        return 0;
    }

    // The editor in a window of its own for 6 s per way of rendering: its paint calls and the processor
    // time the whole program spends per frame (OpenGL's own threads included).
    std::printf ("editor in a window at 1180 x 854 (display %s), 6 s each:\n", std::getenv ("DISPLAY"));
    for (const int modo : { 0, 1, 2 })
    {
        QuibadorProcessor p;
        quibadorSemAbertura (&p);
        EditorMedido janela (p);
        janela.usarOpenGl (modo > 0, modo == 1);
        janela.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        janela.setVisible (true);
        rodar (1500); // the window appears, the context is made (and let go, for a software driver)
        janela.tirarTempos();
        const double cpu0 = cpuSegundos();
        rodar (6000);
        const double cpu = cpuSegundos() - cpu0;
        const auto tempos = janela.tirarTempos();
        const char* nome = modo == 0 ? "framework's software renderer" : modo == 1 ? "OpenGL, kept whatever the driver"
                                                                                   : "as shipped";
        if (tempos.empty())
        {
            std::printf ("  %-34s no frames painted\n", nome);
        }
        else
        {
            const auto t = resumir (tempos);
            std::printf ("  %-34s %s%s: paint %6.2f / %6.2f ms, %5.1f frames/s, %6.2f ms of processor per frame\n", nome,
                         janela.usandoOpenGl() ? "OpenGL " : "software", janela.usandoOpenGl() ? ("(" + janela.rendererOpenGl() + ")").toRawUTF8() : "",
                         t.mediana, t.p99, double (tempos.size()) / 6.0, 1000.0 * cpu / double (tempos.size()));
        }
        if (modo == 2)
        {
            // Hidden, the clock runs on and nothing is painted.
            janela.setVisible (false);
            rodar (500);
            janela.tirarTempos();
            const double antes = cpuSegundos();
            rodar (3000);
            std::printf ("  hidden for 3 s: %d frames painted, %.1f ms of processor a second\n", int (janela.tirarTempos().size()),
                         1000.0 * (cpuSegundos() - antes) / 3.0);

            // Shown again and covered whole by another client's window.
            janela.setVisible (true);
            rodar (500);
            if (auto* outro = XOpenDisplay (nullptr))
            {
                const auto b = janela.getScreenBounds().expanded (10);
                const auto capa = XCreateSimpleWindow (outro, DefaultRootWindow (outro), b.getX(), b.getY(), unsigned (b.getWidth()),
                                                       unsigned (b.getHeight()), 0, 0, 0);
                XMapRaised (outro, capa);
                XSync (outro, False);
                rodar (500);
                janela.tirarTempos();
                const double antesCoberta = cpuSegundos();
                rodar (3000);
                std::printf ("  covered by another window for 3 s: %d frames painted, %.1f ms of processor a second\n",
                             int (janela.tirarTempos().size()), 1000.0 * (cpuSegundos() - antesCoberta) / 3.0);
                XCloseDisplay (outro);
            }
        }
        janela.removeFromDesktop();
    }
    return 0;
}
