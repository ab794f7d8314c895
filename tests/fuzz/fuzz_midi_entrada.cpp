// MIDI input: a stream of events of every kind (notes, controllers, pitch bend, program changes, pressure,
// long system exclusive, real-time bytes, data bytes with the status left out as in running status,
// cut-short and meta messages) at sample positions in the blocks of a playing host, with the left hand,
// its split request, recording and live MIDI out switched by the input. The output must stay finite and
// within full scale, what the processor publishes in range, and what it sends out well-formed.
#include "Comum.h"

#include "../../tools/host/HostOffline.h"
#include "processor/QuibadorProcessor.h"

#include <cmath>
#include <vector>

using namespace quibador;

namespace
{
constexpr int MAIOR_BLOCO = 2048;

struct Fixture
{
    QuibadorProcessor processador;
    HostOffline host { processador, 48000.0, MAIOR_BLOCO };
    juce::AudioBuffer<float> audio { 2, MAIOR_BLOCO };
    juce::MemoryBlock inicial;
    Fixture() { processador.getStateInformation (inicial); }
};

// One event of the kind the input picks, its bytes appended to `b`.
void evento (FuzzedDataProvider& d, std::vector<uint8_t>& b)
{
    const auto canal = d.ConsumeIntegralInRange<uint8_t> (0, 15);
    const auto dado = [&] { return uint8_t (d.ConsumeIntegral<uint8_t>() & 0x7f); };
    switch (d.ConsumeIntegralInRange (0, 11))
    {
        case 0: b = { uint8_t (0x90 | canal), dado(), dado() }; break; // note on (velocity 0: off)
        case 1: b = { uint8_t (0x80 | canal), dado(), dado() }; break; // note off
        case 2: b = { uint8_t (0xB0 | canal), dado(), dado() }; break; // controller
        case 3: b = { uint8_t (0xE0 | canal), dado(), dado() }; break; // pitch bend
        case 4: b = { uint8_t (0xC0 | canal), dado() }; break;         // program change
        case 5: b = { uint8_t (0xA0 | canal), dado(), dado() }; break; // poly pressure
        case 6: b = { uint8_t (0xD0 | canal), dado() }; break;         // channel pressure
        case 7:                                                        // system exclusive, up to 4 KB
        {
            b = { 0xF0 };
            const auto n = d.ConsumeIntegralInRange (0, 4096);
            for (int i = 0; i < n && d.remaining_bytes() > 0; ++i)
                b.push_back (dado());
            if (d.ConsumeBool())
                b.push_back (0xF7);
            break;
        }
        case 8: // a status and then pairs of data bytes with the status left out
        {
            b = { uint8_t ((d.ConsumeBool() ? 0x90 : 0x80) | canal) };
            const auto n = d.ConsumeIntegralInRange (1, 8) * 2;
            for (int i = 0; i < n; ++i)
                b.push_back (dado());
            break;
        }
        case 9: b = { d.ConsumeIntegralInRange<uint8_t> (0xF1, 0xFF) }; break;                  // system common and real time
        case 10: b = { dado(), dado(), dado() }; break;                                         // data bytes alone
        default: b = d.ConsumeBytes<uint8_t> (d.ConsumeIntegralInRange<size_t> (1, 16)); break; // anything, any length
    }
}

void verificar (Fixture& f, int n, const juce::MidiBuffer& saida)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            const float x = f.audio.getSample (c, i);
            EXIGIR (std::isfinite (x) && std::abs (x) <= 1.0f, "sample %d of channel %d: %g", i, c, double (x));
        }
    auto& p = f.processador;
    EXIGIR (p.passoAtual.load() >= -1 && p.passoAtual.load() < NUM_PASSOS, "step %d", p.passoAtual.load());
    EXIGIR (p.passoMelodia.load() >= -1 && p.passoMelodia.load() < NUM_PASSOS, "melody step %d", p.passoMelodia.load());
    EXIGIR (std::isfinite (p.nivel.load()) && std::isfinite (p.envMelodia.load()), "level");
    EXIGIR (p.divisao.load() >= 0 && p.divisao.load() <= 127, "split %d", p.divisao.load());
    Step passos[NUM_PASSOS];
    p.copiarPassos (passos);
    for (const auto& s : passos)
        EXIGIR (s.ativo <= 1 && s.liga <= 1, "a recorded step");
    for (const auto m : saida)
    {
        EXIGIR (m.samplePosition >= 0 && m.samplePosition < std::max (n, 1), "MIDI out at %d of %d", m.samplePosition, n);
        EXIGIR (m.numBytes == 3, "MIDI out of %d bytes", m.numBytes);
        const int tipo = m.data[0] & 0xf0;
        EXIGIR (tipo == 0x80 || tipo == 0x90 || tipo == 0xB0, "MIDI out status %02x", m.data[0]);
        EXIGIR (m.data[1] < 0x80 && m.data[2] < 0x80, "MIDI out data %02x %02x", m.data[1], m.data[2]);
    }
    Evento e;
    while (p.lerEvento (e))
    {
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
    static Fixture f;
    FuzzedDataProvider d (dados, tamanho);
    auto& p = f.processador;

    // From the same start every time, so that a crash reproduces from its input alone.
    p.setStateInformation (f.inicial.getData(), int (f.inicial.getSize()));
    p.prepareToPlay (48000.0, MAIOR_BLOCO);
    f.host.tocando = true;
    f.host.bpm = d.ConsumeBool() ? 120.0 : double (d.ConsumeIntegralInRange (30, 300));
    f.host.ppq = double (d.ConsumeIntegralInRange (0, 64)) * 0.25;

    juce::MidiBuffer midi;
    std::vector<uint8_t> bytes;
    for (int bloco = 0; bloco < 24 && d.remaining_bytes() > 0; ++bloco)
    {
        const auto chaves = d.ConsumeIntegral<uint8_t>();
        p.maoEsquerda = (chaves & 1) != 0;
        if (chaves & 2)
            p.pedirDivisao = true;
        p.gravar = (chaves & 4) == 0;
        p.definirSaidaMidi ((chaves & 8) != 0);
        p.segurarSoEnquanto = (chaves & 16) != 0;
        if (chaves & 32)
            f.host.tocando = ! f.host.tocando;

        const int n = d.ConsumeIntegralInRange (0, MAIOR_BLOCO);
        midi.clear();
        const int eventos = d.ConsumeIntegralInRange (0, 48);
        for (int i = 0; i < eventos && d.remaining_bytes() > 0; ++i)
        {
            evento (d, bytes);
            if (! bytes.empty())
                midi.addEvent (bytes.data(), int (bytes.size()), d.ConsumeIntegralInRange (0, std::max (0, n - 1)));
        }
        juce::AudioBuffer<float> vista (f.audio.getArrayOfWritePointers(), 2, n);
        f.host.processar (vista, midi);
        verificar (f, n, midi);
    }
    return 0;
}
