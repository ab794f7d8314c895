// Host transport sequences: per block, what a play head says (playing or stopped, quarter notes, bar count,
// tempo, time signature, sample timeline, loop points, any of them missing, jumping, or not a usable
// number), through the position reader and processBlock, as a VST3 host and as an LV2 host (which may
// send a position only when it changes). The output must stay finite and within full scale, and every
// position read finite and within the reader's limits.
#include "Comum.h"

#include "processor/QuibadorProcessor.h"
#include "processor/Transporte.h"

#include <cmath>
#include <limits>

using namespace quibador;

namespace
{
constexpr int MAIOR_BLOCO = 2048;
constexpr double TAXA = 48000.0;

// A play head that says what the input made it say for the current block.
struct Cabeca : juce::AudioPlayHead
{
    bool responde = true;
    PositionInfo posicao;
    juce::Optional<PositionInfo> getPosition() const override
    {
        return responde ? juce::Optional<PositionInfo> (posicao) : juce::nullopt;
    }
};

struct Fixture
{
    explicit Fixture (juce::AudioProcessor::WrapperType tipo)
        : processador ((juce::AudioProcessor::setTypeOfNextNewPlugin (tipo), new QuibadorProcessor()))
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processador->setPlayHead (&cabeca);
        processador->getStateInformation (inicial);
    }
    std::unique_ptr<QuibadorProcessor> processador;
    Cabeca cabeca;
    juce::AudioBuffer<float> audio { 2, MAIOR_BLOCO };
    juce::MemoryBlock inicial;
};

// A number as a host might send it: ordinary, huge, negative, zero, or not a number at all.
double numero (FuzzedDataProvider& d, double tipico)
{
    switch (d.ConsumeIntegralInRange (0, 7))
    {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return d.ConsumeBool() ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        case 2: return d.ConsumeFloatingPoint<double>();
        case 3: return 0.0;
        case 4: return double (d.ConsumeIntegralInRange<int64_t> (-1000, 1000000));
        default: return tipico * d.ConsumeProbability<double>() * 4.0;
    }
}

int64_t inteiro (FuzzedDataProvider& d, int64_t tipico)
{
    switch (d.ConsumeIntegralInRange (0, 5))
    {
        case 0: return d.ConsumeIntegral<int64_t>();
        case 1: return d.ConsumeIntegralInRange<int64_t> (-16, 16);
        default:
        {
            // Near the ends of the range the typical value stays as it is (no overflow of ours).
            const auto passo = d.ConsumeIntegralInRange<int64_t> (-4, 4);
            const bool cabe = passo >= 0 ? tipico <= std::numeric_limits<int64_t>::max() - passo
                                         : tipico >= std::numeric_limits<int64_t>::min() - passo;
            return cabe ? tipico + passo : tipico;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    iniciarJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* dados, size_t tamanho)
{
    static Fixture vst3 (juce::AudioProcessor::wrapperType_VST3), lv2 (juce::AudioProcessor::wrapperType_LV2);
    FuzzedDataProvider d (dados, tamanho);
    const bool comoLv2 = d.ConsumeBool();
    auto& f = comoLv2 ? lv2 : vst3;
    auto& p = *f.processador;
    p.setStateInformation (f.inicial.getData(), int (f.inicial.getSize()));
    p.prepareToPlay (TAXA, MAIOR_BLOCO);
    // The reader on its own as well, fed what the processor reads, to check the positions it gives.
    Transporte leitor;

    // A host that plays on block after block, except where the input says otherwise.
    bool tocando = true;
    double ppq = 0.0, bpm = 120.0;
    int64_t amostras = 0;
    int num = 4, den = 4;
    for (int bloco = 0; bloco < 64 && d.remaining_bytes() > 0; ++bloco)
    {
        const int n = d.ConsumeIntegralInRange (0, MAIOR_BLOCO);
        const auto mudancas = d.ConsumeIntegral<uint16_t>();
        if (mudancas & 1)
            tocando = ! tocando;
        if (mudancas & 2)
            ppq = numero (d, 64.0);
        if (mudancas & 4)
            bpm = numero (d, 120.0);
        if (mudancas & 8)
            amostras = inteiro (d, amostras);
        if (mudancas & 16)
        {
            num = d.ConsumeIntegralInRange (-2, 32);
            den = d.ConsumeIntegralInRange (-2, 32);
        }

        auto& pos = f.cabeca.posicao;
        f.cabeca.responde = (mudancas & 32) == 0;
        pos = {};
        pos.setIsPlaying (tocando);
        pos.setIsRecording ((mudancas & 64) != 0);
        if ((mudancas & 128) == 0)
            pos.setPpqPosition (ppq);
        if ((mudancas & 256) == 0)
            pos.setBpm (bpm);
        if ((mudancas & 512) == 0)
            pos.setTimeInSamples (amostras);
        if ((mudancas & 1024) == 0)
            pos.setTimeSignature (juce::AudioPlayHead::TimeSignature { num, den });
        if (mudancas & 2048)
            pos.setBarCount (inteiro (d, std::isfinite (ppq) ? int64_t (std::clamp (ppq, -1e6, 1e6) / 4.0) : 0));
        if (mudancas & 4096)
            pos.setPpqPositionOfLastBarStart (numero (d, ppq));
        if (mudancas & 8192)
        {
            pos.setIsLooping (true);
            pos.setLoopPoints (juce::AudioPlayHead::LoopPoints { numero (d, 0.0), numero (d, 16.0) });
        }

        // The same reading the processor makes of the play head (values that are not numbers count as absent).
        PosicaoHost host;
        if (f.cabeca.responde)
        {
            host.temPosicao = true;
            host.tocando = tocando;
            if (pos.getPpqPosition() && std::isfinite (ppq))
                host.ppq = ppq;
            if (pos.getBpm() && std::isfinite (bpm))
                host.bpm = bpm;
            host.compasso = pos.getBarCount() ? std::optional<int64_t> (*pos.getBarCount()) : std::nullopt;
            if (pos.getTimeSignature())
            {
                host.numerador = num;
                host.denominador = den;
            }
            if (pos.getTimeInSamples())
                host.amostras = amostras;
        }
        const auto lido = leitor.ler (host, n, TAXA, comoLv2);
        EXIGIR (std::isfinite (lido.ppq) && std::abs (lido.ppq) <= Transporte::LIMITE_PPQ, "position %g", lido.ppq);
        EXIGIR (std::isfinite (lido.tempo) && lido.tempo >= 0.0, "tempo %g", lido.tempo);

        juce::AudioBuffer<float> vista (f.audio.getArrayOfWritePointers(), 2, n);
        juce::MidiBuffer midi;
        p.processBlock (vista, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = vista.getSample (c, i);
                EXIGIR (std::isfinite (x) && std::abs (x) <= 1.0f, "block %d sample %d: %g", bloco, i, double (x));
            }
        EXIGIR (std::isfinite (p.bpm.load()), "published tempo %g", double (p.bpm.load()));
        EXIGIR (p.passoAtual.load() >= -1 && p.passoAtual.load() < NUM_PASSOS, "step %d", p.passoAtual.load());
        EXIGIR (p.secao.load() >= -1 && p.secao.load() <= 4, "section %d", p.secao.load());
        Evento e;
        while (p.lerEvento (e))
        {
        }

        // Playing on: the next block starts where this one ended, as a host's position does.
        if (tocando && std::isfinite (ppq) && std::isfinite (bpm))
            ppq += double (n) * bpm / 60.0 / TAXA;
        if (tocando && amostras < std::numeric_limits<int64_t>::max() - MAIOR_BLOCO)
            amostras += n;
    }
    return 0;
}
