// Real-time factors (seconds of audio per CPU second, one core) of the engine alone and of the
// processor's processBlock, at 48 kHz.
#include "engine/Quibador.h"
#include "processor/Parametros.h"
#include "processor/Programas.h"
#include "processor/QuibadorProcessor.h"
#include "../tools/host/HostOffline.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <ctime>

namespace
{
constexpr double TAXA = 48000.0;
constexpr double SEGUNDOS = 60.0;

double cpu()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

// The engine driven directly as the processor drives it: inputs, derivar per 512-sample block, clock, process.
double motor (int programa, bool faixa)
{
    QuibadorProcessor p; // only for the parameter values a program gives
    p.setCurrentProgram (programa);
    p.puxarFaixa();
    p.definirParametro (quibador::P_ARRANJO, faixa ? 1.0f : 0.0f);

    quibador::Quibador m;
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
        m.*quibador::Quibador::ENTRADAS[i] = p.valores[i]->load();
    p.copiarPassos (m.passos);
    m.prepare (TAXA);

    const int total = int (SEGUNDOS * TAXA);
    const double ppqPorAmostra = 120.0 / 60.0 / TAXA;
    float soma = 0.0f;
    const double inicio = cpu();
    for (int i = 0; i < total; ++i)
    {
        if (i % 512 == 0)
            m.derivar();
        m.clock (i * ppqPorAmostra);
        float l, r;
        m.process (l, r);
        soma += l + r;
    }
    const double gasto = cpu() - inicio;
    if (soma == 12345.0f)
        std::puts ("");
    return SEGUNDOS / gasto;
}

double processador (int bloco)
{
    QuibadorProcessor p;
    p.setCurrentProgram (0);
    HostOffline host (p, TAXA, bloco);
    host.tocando = true;
    const int total = int (SEGUNDOS * TAXA);
    juce::AudioBuffer<float> saida (2, total);
    const double inicio = cpu();
    host.renderizar (saida, 0, total, bloco);
    return SEGUNDOS / (cpu() - inicio);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    // The heaviest factory program: the one whose render costs the most.
    int pesado = 0;
    double pior = 1e30;
    for (int programa = 0; programa < quibador::NUM_PROGRAMAS; ++programa)
    {
        const double f = motor (programa, false);
        if (f < pior)
        {
            pior = f;
            pesado = programa;
        }
    }

    std::printf ("real-time factor at 48 kHz (audio seconds per CPU second, one core)\n");
    std::printf ("  engine, default program, loop (all groups)   %8.1fx\n", motor (0, false));
    std::printf ("  engine, default program, 32-bar song          %8.1fx\n", motor (0, true));
    std::printf ("  engine, heaviest program (%2d), loop          %8.1fx\n", pesado, motor (pesado, false));
    std::printf ("  processBlock, default program, 32 samples     %8.1fx\n", processador (32));
    std::printf ("  processBlock, default program, 512 samples    %8.1fx\n", processador (512));
    return 0;
}
