#include "QuibadorProcessor.h"

#include "../theory/Cifra.h"
#include "../theory/Escalas.h"
#include "../theory/Seletor.h"

#include <algorithm>

void QuibadorProcessor::maoTocou (int nota, bool liga)
{
    if (nota < 0 || nota > 127)
        return;
    seguradasMao[nota] = liga;
    maoMudou = true;
    maoApertou = maoApertou || liga;
}

void QuibadorProcessor::lerMao (bool tocandoAgora, double ppq)
{
    using namespace quibador;
    const bool apertou = maoApertou;
    maoMudou = maoApertou = false;

    // Only keys below the split count: a key held while the split moved under it is forgotten.
    const int divisaoAgora = std::clamp (divisao.load (std::memory_order_relaxed), 0, 128);
    for (int n = divisaoAgora; n < 128; ++n)
        seguradasMao[n] = false;
    uint16_t classes = 0;
    int grave = -1;
    for (int n = 0; n < divisaoAgora; ++n)
    {
        if (! seguradasMao[n])
            continue;
        classes = uint16_t (classes | (1u << (n % 12)));
        if (grave < 0)
            grave = n;
    }

    if (classes == 0)
    {
        // All keys up: latched, the chord stays; otherwise the progression leads again.
        if (segurarSoEnquanto.load (std::memory_order_relaxed) && motor.grauMao != Quibador::SEM_MAO)
        {
            motor.acordeDaMao (Quibador::SEM_MAO, ppq);
            enviar ({ EVENTO_MAO, -1, 0, motor.grauDoCompasso (std::max (motor.compasso, int32_t (0))) });
        }
        return;
    }
    // Only a key pressed changes the chord: keys let go one by one would read as other chords.
    if (! apertou)
        return;

    const AcordeTocado tocado = reconhecerAcorde (classes, grave % 12);
    const int k = indiceSeletor (motor.key, 12);
    const int grau = grauDaClasse (tocado.raiz, k, ESCALAS[indiceSeletor (motor.scale, NUM_ESCALAS)]);
    motor.acordeDaMao (grau, ppq);

    // Recording while the host plays writes the chord into one's own progression, at the bar it sounds in.
    if (tocandoAgora && gravar.load (std::memory_order_relaxed) && motor.compasso >= 0)
    {
        const int b = int (motor.maoPendente && motor.passoAtual >= 12 ? motor.compasso + 1 : motor.compasso) % 4;
        if (! propria.load (std::memory_order_relaxed))
        {
            for (int i = 0; i < 4; ++i)
                grausProprios[i].store (motor.grauDoCompasso (i), std::memory_order_relaxed);
            propria.store (true);
        }
        grausProprios[b].store (grau, std::memory_order_relaxed);
        motor.progressaoPropria = true;
        motor.grausProprios[b] = grau;
        alterado.store (true); // the host hears of it from the message thread
    }
    enviar ({ EVENTO_MAO, tocado.raiz, tocado.qualidade, grau });
}

void QuibadorProcessor::progressaoDeFabrica()
{
    const auto& fabrica = quibador::PROGRESSOES[quibador::indiceSeletor (valores[quibador::P_PROGRESSAO]->load(), quibador::NUM_PROGRESSOES)];
    for (int i = 0; i < 4; ++i)
        grausProprios[i].store (fabrica.graus[i]);
}

void QuibadorProcessor::definirGrauProprio (int b, int grau)
{
    if (b < 0 || b > 3)
        return;
    if (! propria.load())
        progressaoDeFabrica();
    grausProprios[b].store (((grau % 7) + 7) % 7);
    propria.store (true);
    marcarAlterado();
}
