#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host without a DAW: drives any AudioProcessor offline with a transport of our own (position, tempo,
// playing flag), in blocks of a chosen size. Used by the render tool, the tests and the benchmarks.
class HostOffline : public juce::AudioPlayHead
{
public:
    // Prepares the processor for this rate, largest block and number of output channels (1 or 2).
    HostOffline (juce::AudioProcessor& processador, double taxa, int blocoMaximo, int canais = 2);
    ~HostOffline() override;

    // The transport the processor sees. With `comPosicao` false the play head reports no position.
    bool tocando = false;
    double ppq = 0.0;
    double bpm = 120.0;
    bool comPosicao = true;

    juce::Optional<PositionInfo> getPosition() const override;

    // Called after every block that renderizar or renderizarVariando plays, with the block's first sample
    // counted from the start of that call (to read what the processor reported for the block).
    std::function<void (int inicio)> depoisDoBloco;

    // One block: processBlock on the whole buffer, then the position advances while playing.
    void processar (juce::AudioBuffer<float>& bloco, juce::MidiBuffer& midi);

    // Renders `amostras` samples into `saida` from `inicio`, in blocks of `tamanhoBloco` samples.
    // `eventos` hold sample positions counted from the start of this call.
    void renderizar (juce::AudioBuffer<float>& saida, int inicio, int amostras, int tamanhoBloco,
                     const juce::MidiBuffer& eventos = {});

    // The same with a block size drawn for every block from 0..maximo (0-sample blocks included).
    void renderizarVariando (juce::AudioBuffer<float>& saida, int inicio, int amostras, juce::Random& sorteio,
                             int maximo, const juce::MidiBuffer& eventos = {});

    double taxa() const { return taxaAmostragem; }
    int canais() const { return numCanais; }

    // Samples of one quarter note at the current tempo.
    double amostrasPorSeminima() const { return taxaAmostragem * 60.0 / bpm; }

private:
    void renderizarBlocos (juce::AudioBuffer<float>& saida, int inicio, int amostras,
                           const std::function<int()>& tamanho, const juce::MidiBuffer& eventos);

    juce::AudioProcessor& processador;
    // The position is counted in samples from where the transport was last set, so that it does not
    // drift with the block size.
    double ppqOrigem = 0.0, ppqVisto = 0.0, bpmVisto = 120.0;
    int64_t amostrasDesdeOrigem = 0;
    double taxaAmostragem;
    int numCanais;
    juce::AudioBuffer<float> bloco;
    juce::MidiBuffer midiBloco;
};
