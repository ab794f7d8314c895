/*
 * Runs a processor offline as its own play head, with a transport (playing flag, ppq, tempo) that
 * the caller sets and that advances as blocks are played. renderizar and renderizarVariando each
 * clamp a block-size source and hand it to renderizarBlocos. That function cuts the call's MIDI
 * into each block, plays the block through processar and copies it out to the caller's buffer.
 * processar counts the position in samples from where the transport was last set, so the position
 * does not depend on how the audio was cut into blocks. The constructor prepares the processor,
 * and the destructor releases it and detaches the play head.
 */
#include "HostOffline.h"

HostOffline::HostOffline (juce::AudioProcessor& p, double taxa, int blocoMaximo, int canais)
    : processador (p), taxaAmostragem (taxa), numCanais (canais), bloco (canais, blocoMaximo)
{
    auto layout = processador.getBusesLayout();
    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = canais == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processador.setBusesLayout (layout);
    processador.setPlayHead (this);
    processador.setRateAndBufferSizeDetails (taxa, blocoMaximo);
    processador.prepareToPlay (taxa, blocoMaximo);
    midiBloco.ensureSize (4096);
}

HostOffline::~HostOffline()
{
    processador.releaseResources();
    processador.setPlayHead (nullptr);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostOffline::getPosition() const
{
    if (! comPosicao)
        return {};
    PositionInfo posicao;
    posicao.setIsPlaying (tocando);
    posicao.setPpqPosition (ppq);
    posicao.setBpm (bpm);
    // The time in samples is set only when it is finite and fits in int64, so a huge or infinite
    // ppq leaves it unset instead of overflowing the cast.
    if (const double amostras = ppq * amostrasPorSeminima(); std::isfinite (amostras) && std::abs (amostras) < 9.0e18)
        posicao.setTimeInSamples (int64_t (amostras));
    posicao.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    return posicao;
}

void HostOffline::processar (juce::AudioBuffer<float>& b, juce::MidiBuffer& midi)
{
    // A ppq or bpm that differs from what the last block left means the caller moved the
    // transport, so counting restarts there. Example: at 48000 Hz and 120 BPM, 24000 samples later
    // ppq is origin + 24000·120/60/48000 = origin + 1.
    if (ppq != ppqVisto || bpm != bpmVisto)
    {
        ppqOrigem = ppq;
        bpmVisto = bpm;
        amostrasDesdeOrigem = 0;
    }
    processador.processBlock (b, midi);
    if (tocando)
    {
        amostrasDesdeOrigem += b.getNumSamples();
        ppq = ppqOrigem + double (amostrasDesdeOrigem) * bpm / 60.0 / taxaAmostragem;
    }
    ppqVisto = ppq;
}

void HostOffline::renderizar (juce::AudioBuffer<float>& saida, int inicio, int amostras, int tamanhoBloco,
                              const juce::MidiBuffer& eventos)
{
    // Blocks may be no larger than the preallocated buffer, which was sized for blocoMaximo.
    tamanhoBloco = juce::jlimit (1, bloco.getNumSamples(), tamanhoBloco);
    const auto fixo = [tamanhoBloco] { return tamanhoBloco; };
    renderizarBlocos (saida, inicio, amostras, fixo, eventos);
}

void HostOffline::renderizarVariando (juce::AudioBuffer<float>& saida, int inicio, int amostras,
                                      juce::Random& sorteio, int maximo, const juce::MidiBuffer& eventos)
{
    maximo = juce::jlimit (1, bloco.getNumSamples(), maximo);
    const auto sorteado = [&] { return sorteio.nextInt (maximo + 1); };
    renderizarBlocos (saida, inicio, amostras, sorteado, eventos);
}

void HostOffline::renderizarBlocos (juce::AudioBuffer<float>& saida, int inicio, int amostras,
                                    const std::function<int()>& tamanho, const juce::MidiBuffer& eventos)
{
    for (int feito = 0; feito < amostras;)
    {
        const int n = std::min (tamanho(), amostras - feito);
        // A view over the preallocated channels with n samples, so no block allocates; n can be 0
        // when sizes are drawn.
        juce::AudioBuffer<float> vista (bloco.getArrayOfWritePointers(), numCanais, n);
        vista.clear();
        midiBloco.clear();
        // Only events in [feito, feito + n) go in, shifted so they are counted from the block's
        // start.
        for (auto it = eventos.findNextSamplePosition (feito); it != eventos.cend(); ++it)
        {
            const auto evento = *it;
            if (evento.samplePosition >= feito + n)
                break;
            midiBloco.addEvent (evento.data, evento.numBytes, evento.samplePosition - feito);
        }

        processar (vista, midiBloco);
        if (depoisDoBloco)
            depoisDoBloco (feito);

        for (int c = 0; c < numCanais; ++c)
            saida.copyFrom (c, inicio + feito, vista, c, 0, n);
        feito += n;
    }
}
