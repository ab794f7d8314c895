// Compiled once per math build (see Cancao.h and tests/CMakeLists.txt).
#include "engine/Quibador.h"

#include "Cancao.h"
#include "processor/Programas.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quibador
{
// The build names this namespace, so its definition matches one of the QUIBADOR_CANCAO
// declarations.
inline namespace QUIBADOR_MOTOR
{
teste::Cancao cantar (int programa, double taxa, int compassos, int bloco, bool semGlitch, bool amostraPorAmostra,
                      bool girando)
{
    Quibador m;
    float valores[NUM_PARAMS];
    Step passos[NUM_PASSOS];
    valoresPrograma (programa, valores, passos);
    // Forced on so the song arrangement plays whatever the program stores.
    valores[P_ARRANJO] = 1.0f;
    if (semGlitch)
        valores[P_GLITCH] = 0.0f;
    m.definirEntradas (valores);
    // Steps are set after the inputs and before prepare.
    std::copy (std::begin (passos), std::end (passos), m.passos);
    m.prepare (taxa);

    teste::Cancao c;
    // At 120 BPM that is 2 quarters per second; at 48000 Hz, 1/24000 quarter per sample.
    const double ppqPorAmostra = 120.0 / 60.0 / taxa;
    // Four quarters per bar: 8 bars at 48000 Hz is 32 × 24000 = 768000 samples.
    const int total = int (compassos * 4 / ppqPorAmostra);
    c.esquerda.resize (size_t (total));
    c.direita.resize (size_t (total));
    for (int i = 0; i < total; i += bloco)
    {
        if (girando)
        {
            // Three knobs swept at different speeds, so that cut-offs, dampings and the drums' decay
            // times all jump between blocks.
            const double t = double (i) / taxa;
            m.brilho = float (0.5 + 0.45 * std::sin (2.1 * t));
            m.resso = float (0.5 + 0.45 * std::sin (1.3 * t + 1.0));
            m.pegada = float (0.5 + 0.45 * std::sin (0.7 * t + 2.0));
        }
        // Derived values are refreshed every block, so swept knobs take effect at block edges.
        m.derivar();
        m.bpm = 120.0f;
        // The last block is shorter when total is not a multiple of bloco.
        const int fim = std::min (total, i + bloco);
        if (amostraPorAmostra)
            for (int j = i; j < fim; ++j)
            {
                // Each sample gets its absolute position in quarters before it is processed.
                m.clock (j * ppqPorAmostra);
                m.process (c.esquerda[size_t (j)], c.direita[size_t (j)]);
            }
        else
            m.tocar (0.0, ppqPorAmostra, i, fim, true, &c.esquerda[size_t (i)], &c.direita[size_t (i)]);
        // Twenty values per block. Pitches are scaled by 64 and truncated, so builds only differ
        // here when a pitch crosses a 64th boundary.
        for (const int64_t d : { int64_t (m.compasso), int64_t (m.passoAtual), int64_t (m.passoMelodia),
                                 int64_t (m.acorde), int64_t (m.secao), int64_t (m.contBumbo), int64_t (m.contCaixa),
                                 int64_t (m.contBaixo), int64_t (m.contArpejo), int64_t (m.contMelodia),
                                 int64_t (m.glitchAtivo), int64_t (m.tamanhoRepeticao), int64_t (m.inicioRepeticao),
                                 int64_t (m.posRepeticao), int64_t (m.vozBaixo.alvo * 64.0f),
                                 int64_t (m.vozArpejo.alvo * 64.0f), int64_t (m.vozMelodia.alvo * 64.0f),
                                 int64_t (m.vozMelodia.gate), int64_t (m.vozesPad[0].alvo * 64.0f),
                                 int64_t (m.vozesPad[3].alvo * 64.0f) })
            c.decisoes.push_back (d);
    }
    return c;
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
