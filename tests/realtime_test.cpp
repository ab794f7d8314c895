#include "PluginFixture.h"

#include "processor/Parametros.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every heap allocation in this test program goes through here; while `contando` is set on a thread,
// that thread's allocations are counted.
namespace
{
thread_local bool contando = false;
std::atomic<int> alocacoes { 0 };

void* alocar (std::size_t n)
{
    if (contando)
        ++alocacoes;
    if (void* p = std::malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t n) { return alocar (n); }
void* operator new[] (std::size_t n) { return alocar (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    if (contando)
        ++alocacoes;
    return std::malloc (n == 0 ? 1 : n);
}
void* operator new[] (std::size_t n, const std::nothrow_t& t) noexcept { return operator new (n, t); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST_F (PluginFixture, ProcessBlockNeverAllocates)
{
    // Everything the host would hand over is built before counting starts.
    struct Bloco
    {
        int tamanho;
        bool tocando;
        bool comPosicao;
        juce::MidiBuffer midi;
    };
    std::vector<Bloco> blocos;
    juce::Random aleatorio (7);
    for (int i = 0; i < 3000; ++i)
    {
        Bloco b { aleatorio.nextInt (BLOCO + 1), (i / 600) % 5 != 4, i % 97 != 5, {} };
        b.midi.ensureSize (1024);
        for (int n = 0; n < 6; ++n)
        {
            const int pos = aleatorio.nextInt (BLOCO + 8);
            const int nota = aleatorio.nextInt (128);
            b.midi.addEvent (juce::MidiMessage::noteOn (1, nota, juce::uint8 (aleatorio.nextInt (128))), pos);
            b.midi.addEvent (juce::MidiMessage::noteOff (1, nota), pos + 3);
        }
        const juce::uint8 sysex[40] {};
        b.midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, 40), 5);
        blocos.push_back (std::move (b));
    }
    processador.gravar = true;
    processador.pedirAbertura = true;
    parametro (quibador::P_ARRANJO, 1.0f); // the whole song: sections, fills, glitch repeats
    parametro (quibador::P_GLITCH, 0.6f);

    // Message-thread work between blocks is not counted: only the audio thread's processBlock.
    int total = 0;
    for (auto& b : blocos)
    {
        host.tocando = b.tocando;
        host.comPosicao = b.comPosicao;
        juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, b.tamanho);
        alocacoes = 0;
        contando = true;
        host.processar (vista, b.midi);
        contando = false;
        total += alocacoes.load();
        Evento e;
        while (processador.lerEvento (e)) {}
    }
    EXPECT_EQ (total, 0);
    EXPECT_GT (processador.contGravado.load(), 0) << "notes were recorded while the host played";
}

TEST (AllocationCounter, CountsWhatItShould)
{
    alocacoes = 0;
    contando = true;
    auto* p = new int (3);
    contando = false;
    delete p;
    EXPECT_EQ (alocacoes.load(), 1);
}
