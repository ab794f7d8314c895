#include "Exportacao.h"

#include "../midi/Partitura.h"
#include "QuibadorProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>

quibador::ArquivoMidi exportarMidi (const QuibadorProcessor& processador, const PedidoMidi& pedido)
{
    // The engine is large (its effect buffers): on the heap, and prepared only for its sequencer's sake.
    auto motor = std::make_unique<quibador::Quibador>();
    float valores[quibador::NUM_PARAMS];
    processador.lerParametros (valores);
    motor->definirEntradas (valores);
    processador.copiarGroove (*motor);
    motor->arranjo = pedido.faixa ? 1.0f : 0.0f;
    processador.copiarPassos (motor->passos);
    motor->progressaoPropria = processador.propria.load();
    for (int i = 0; i < 4; ++i)
        motor->grausProprios[i] = processador.grausProprios[i].load();
    motor->prepare (pedido.taxa);
    motor->bpm = float (std::clamp (pedido.bpm, 30.0, 300.0));
    motor->derivar();
    motor->notas.reiniciar();

    quibador::Partitura partitura (pedido.bpm, pedido.taxa);
    const double ppqPorAmostra = pedido.bpm / 60.0 / pedido.taxa;
    const auto total = int64_t (std::llround (pedido.compassos * 4.0 / ppqPorAmostra));
    const int bloco = std::max (1, pedido.bloco);
    for (int64_t inicio = 0; inicio < total; inicio += bloco)
    {
        const int n = int (std::min<int64_t> (bloco, total - inicio));
        // The block's position as a host counts it, from the samples played since position 0.
        motor->sequenciar (double (inicio) * pedido.bpm / 60.0 / pedido.taxa, ppqPorAmostra, n);
        partitura.ler (motor->notas, inicio);
    }
    // The host stops at the end: whatever still sounds ends there.
    motor->notas.limpar();
    motor->parar();
    partitura.ler (motor->notas, total);

    return partitura.arquivo (pedido.compassos, motor->key, motor->scale, motor->progressao, motor->arranjo);
}

bool exportarMidi (const QuibadorProcessor& processador, const PedidoMidi& pedido, const std::string& caminho,
                   std::string& erro)
{
    return quibador::gravarArquivo (exportarMidi (processador, pedido).bytes(), caminho, erro);
}
