// The audio thread renders while the message thread does everything a user and a host do at the same
// time. Under ThreadSanitizer this proves the two threads share nothing unprotected.
#include "PluginFixture.h"

#include "processor/Parametros.h"

#include <atomic>
#include <thread>

using namespace quibador;

TEST (Threads, AudioThreadAgainstTheMessageThread)
{
    QuibadorProcessor p;
    HostOffline host (p, 48000.0, 256);
    host.tocando = true;
    std::atomic<bool> parar { false };
    std::atomic<int> blocos { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        int n = 0;
        while (! parar.load())
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + n % 40, juce::uint8 (100)), n % 256);
            if (++n % 50 == 0)
                host.tocando = ! host.tocando;
            host.processar (buffer, midi);
            ++blocos;
        }
    });

    juce::Random sorteio (3);
    juce::MemoryBlock estado;
    int acoes = 0;
    const auto ate = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < ate || acoes < 200)
    {
        switch (sorteio.nextInt (8))
        {
            case 0: p.setCurrentProgram (sorteio.nextInt (13)); break;
            case 1: p.puxarFaixa(); break;
            case 2:
            {
                Step melodia[16] {};
                melodia[sorteio.nextInt (16)] = Step { 1, int8_t (sorteio.nextInt (8)), 0, 0 };
                p.escreverPassos (melodia);
                break;
            }
            case 3:
            {
                Step melodia[16] {};
                uint32_t semente = p.semente = misturarSemente (p.semente, juce::Time::getMillisecondCounter());
                decretar (melodia, semente);
                p.semente = semente;
                p.escreverPassos (melodia);
                break;
            }
            case 4: p.gravar = ! p.gravar.load(); break;
            case 5: p.getStateInformation (estado); break;
            case 6:
                if (estado.getSize() > 0)
                    p.setStateInformation (estado.getData(), int (estado.getSize()));
                break;
            default: p.definirParametro (sorteio.nextInt (NUM_PARAMS), sorteio.nextFloat()); break;
        }
        Evento e;
        while (p.lerEvento (e)) {}
        // what the editor reads
        (void) p.compasso.load();
        (void) p.onda[sorteio.nextInt (QuibadorProcessor::TAMANHO_ONDA)].load();
        Step passos[16];
        p.copiarPassos (passos);
        ++acoes;
    }
    parar = true;
    audio.join();
    EXPECT_GT (blocos.load(), 100);
    EXPECT_GE (acoes, 200);
}
