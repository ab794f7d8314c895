// The audio thread renders while the message thread does everything a user and a host do at the same
// time. Under ThreadSanitizer this proves the two threads share nothing unprotected.
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "processor/Parametros.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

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

// Sixteen instances in one process, each processed from its own thread as hosts do, while the message
// thread opens and closes editors on them: each plays exactly what it plays alone. Under ThreadSanitizer
// this also proves that instances share nothing mutable (caches, singletons, fingerprints).
TEST (Threads, SixteenInstancesEachPlayAsAlone)
{
    constexpr int INSTANCIAS = 16, BLOCO = 512, BLOCOS = 48;
    const auto preparar = [] (QuibadorProcessor& p, int i) {
        p.setCurrentProgram (i % 13);
        p.puxarFaixa();
        p.definirParametro (P_GLITCH, i % 3 == 0 ? 0.5f : 0.0f);
        p.definirGroove ({ 0.5f + 0.01f * float (i), i % 2 == 0, i % 4 });
    };
    const auto tocar = [] (HostOffline& host, juce::AudioBuffer<float>& saida) {
        host.tocando = true;
        host.renderizar (saida, 0, saida.getNumSamples(), BLOCO);
    };

    std::vector<juce::AudioBuffer<float>> sozinhas;
    for (int i = 0; i < INSTANCIAS; ++i)
    {
        QuibadorProcessor p;
        preparar (p, i);
        HostOffline host (p, 48000.0, BLOCO);
        sozinhas.emplace_back (2, BLOCO * BLOCOS);
        tocar (host, sozinhas.back());
    }

    std::vector<std::unique_ptr<QuibadorProcessor>> processadores;
    std::vector<std::unique_ptr<HostOffline>> hosts;
    std::vector<juce::AudioBuffer<float>> juntas;
    for (int i = 0; i < INSTANCIAS; ++i)
    {
        processadores.push_back (std::make_unique<QuibadorProcessor>());
        preparar (*processadores.back(), i);
        hosts.push_back (std::make_unique<HostOffline> (*processadores.back(), 48000.0, BLOCO));
        juntas.emplace_back (2, BLOCO * BLOCOS);
    }
    std::atomic<int> terminadas { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < INSTANCIAS; ++i)
        threads.emplace_back ([&, i] {
            tocar (*hosts[size_t (i)], juntas[size_t (i)]);
            ++terminadas;
        });
    // Meanwhile the editors open, draw and close, one instance after another.
    int editores = 0;
    for (int i = 0; terminadas.load() < INSTANCIAS || editores < 4; i = (i + 1) % INSTANCIAS)
    {
        QuibadorEditor editor (*processadores[size_t (i)]);
        editor.avancar (1.0 / 30.0);
        (void) editor.createComponentSnapshot (editor.getLocalBounds(), true, 0.25f);
        ++editores;
    }
    for (auto& t : threads)
        t.join();

    for (int i = 0; i < INSTANCIAS; ++i)
    {
        EXPECT_GT (sozinhas[size_t (i)].getMagnitude (0, BLOCO * BLOCOS), 0.01f) << "instance " << i << " is silent";
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (sozinhas[size_t (i)].getReadPointer (c), juntas[size_t (i)].getReadPointer (c),
                                    sizeof (float) * size_t (BLOCO * BLOCOS)),
                       0)
                << "instance " << i;
    }
    EXPECT_GE (editores, 4);
}

// The editor opened and closed 300 times on an instance that plays all the while (under AddressSanitizer
// with leak detection this proves that an editor leaves nothing behind and never touches a freed part).
TEST (Threads, EditorOpenedAndClosed300TimesOnAPlayingInstance)
{
    QuibadorProcessor p;
    HostOffline host (p, 48000.0, 256);
    host.tocando = true;
    std::atomic<bool> parar { false };
    std::atomic<int> blocos { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! parar.load())
        {
            host.processar (buffer, midi);
            ++blocos;
        }
    });
#if defined(QUIBADOR_SANITIZE_THREAD)
    constexpr int VEZES = 30; // what matters here is the address sanitizer's run; this one is ten times slower
#else
    constexpr int VEZES = 300;
#endif
    for (int i = 0; i < VEZES; ++i)
    {
        auto editor = std::make_unique<QuibadorEditor> (p);
        editor->avancar (1.0 / 30.0);
        if (i % 50 == 0)
            (void) editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.25f);
        Evento e;
        while (p.lerEvento (e)) {}
    }
    parar = true;
    audio.join();
    EXPECT_GT (blocos.load(), 0);
    EXPECT_EQ (p.getActiveEditor(), nullptr);
}
