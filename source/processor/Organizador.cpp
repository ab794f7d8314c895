#include "QuibadorProcessor.h"

#include "../theory/Escalas.h"
#include "../theory/Ima.h"
#include "../theory/Seletor.h"

#include <cmath>
#include <cstdlib>

void QuibadorProcessor::organizar (int nota, bool tocandoAgora, double ppq)
{
    using namespace quibador;

    const int k = indiceSeletor (motor.key, 12);
    const auto& escala = ESCALAS[indiceSeletor (motor.scale, NUM_ESCALAS)];
    const int raiz = 60 + k;

    // Nearest scale note; of two equally near, the upper one.
    int d = -21;
    int alturaD = raiz + semitons (escala, d);
    for (int i = -20; i <= 28; ++i)
    {
        const int altura = raiz + semitons (escala, i);
        const int distancia = std::abs (altura - nota);
        const int melhor = std::abs (alturaD - nota);
        if (distancia < melhor || (distancia == melhor && altura > nota))
        {
            d = i;
            alturaD = altura;
        }
    }

    const auto tocar = [this] (int altura, double fim) { motor.tocarMelodia (float (altura), fim); };

    if (! (tocandoAgora && gravar.load()))
    {
        tocar (alturaD, -1.0);
        notaSegurada = nota;
        enviar ({ EVENTO_NOTA, nota, alturaD, -1 });
        return;
    }

    // Nearest eighth note; the step is its count modulo 16 (also for positions before 0).
    const double e = ppq * 2.0;
    const double n = std::round (e);
    const int j = int (n - 16.0 * std::floor (n / 16.0));
    const bool par = (j & 1) == 0;

    Step passo { 1, 0, 0, 0 };
    int grau = d;
    if (d > 14)
    {
        passo.oitava = 1;
        grau = d - 7;
    }
    else if (d < -7)
    {
        passo.oitava = -1;
        grau = d + 7;
    }
    passo.grau = int8_t (std::clamp (grau, -7, 14));
    passos[j].store (passo, std::memory_order_relaxed);
    motor.passos[j] = passo;

    int g = passo.grau + 7 * passo.oitava;
    const int modoIma = indiceSeletor (motor.ima, NUM_IMAS);
    if (modoIma == 2 || (modoIma == 1 && par))
        g = imantar (g, motor.acorde);
    const int altura = raiz + semitons (escala, g);

    // A note played ahead of its step is left for the sequencer.
    if (e >= n)
        tocar (altura, ppq + 0.4);

    passoGravado.exchange (j);
    contGravado.fetch_add (1);
    alterado.store (true); // the host hears of the take from the message thread
    enviar ({ EVENTO_NOTA, nota, altura, j });
}
