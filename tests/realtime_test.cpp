// The audio thread's rules, checked around every processBlock while the message thread works as a user
// and a host do: no heap allocation (counted here), no system call (the kernel's per-thread system call
// dispatch turns each one into a signal), and, in the build with clang's RealtimeSanitizer
// (QUIBADOR_RTSAN), no allocation, free, lock, wait, sleep, file or socket call that its runtime
// intercepts (it stops the program with a stack trace).
#include "PluginFixture.h"

#include "processor/Parametros.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

// The system call watch: on x86-64 Linux, and not under AddressSanitizer or ThreadSanitizer, whose
// runtimes map memory for themselves while the program runs.
#if defined(__linux__) && defined(__x86_64__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    #define QUIBADOR_DESPACHO 1
    #include <cerrno>
    #include <csignal>
    #include <execinfo.h>
    #include <sys/prctl.h>
    #include <sys/syscall.h>
    #include <ucontext.h>
    #include <unistd.h>
    #ifndef PR_SET_SYSCALL_USER_DISPATCH
        #define PR_SET_SYSCALL_USER_DISPATCH 59
        #define PR_SYS_DISPATCH_ON 1
    #endif
    #ifndef SYSCALL_DISPATCH_FILTER_ALLOW
        #define SYSCALL_DISPATCH_FILTER_ALLOW 0
        #define SYSCALL_DISPATCH_FILTER_BLOCK 1
    #endif
#endif

#if QUIBADOR_RTSAN
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();
#endif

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

namespace
{
// System calls on the audio thread. Once a thread has switched the dispatch on, the kernel sends it
// SIGSYS for every system call it makes while its selector byte says "block"; the handler notes the
// first one with its stack, lets the rest of the section run unchecked (the selector goes back to
// "allow") and makes the call on the thread's behalf, so that the program goes on and the test reports.
std::atomic<int> chamadasSistema { 0 };
std::atomic<long> primeiraChamada { -1 };
#if QUIBADOR_DESPACHO
thread_local volatile char seletor = SYSCALL_DISPATCH_FILTER_ALLOW;

void aoChamarSistema (int, siginfo_t* info, void* contexto)
{
    seletor = SYSCALL_DISPATCH_FILTER_ALLOW;
    auto& r = static_cast<ucontext_t*> (contexto)->uc_mcontext.gregs;
    if (chamadasSistema.fetch_add (1) == 0)
    {
        primeiraChamada = info->si_syscall;
        void* pilha[48];
        const int quadros = backtrace (pilha, 48);
        char titulo[] = "system call     inside the real-time section, from:\n";
        for (long n = info->si_syscall, i = 14; i >= 12 && n > 0; n /= 10, --i)
            titulo[i] = char ('0' + n % 10);
        [[maybe_unused]] auto escrito = write (2, titulo, sizeof (titulo) - 1);
        backtrace_symbols_fd (pilha, quadros, 2);
    }
    const int erroAntes = errno;
    const long resultado = syscall (info->si_syscall, r[REG_RDI], r[REG_RSI], r[REG_RDX], r[REG_R10], r[REG_R8], r[REG_R9]);
    r[REG_RAX] = resultado == -1 ? -errno : resultado;
    errno = erroAntes;
}
#endif

// Switches the system call dispatch on for the calling thread (the audio thread); false if the kernel
// does not offer it.
bool vigiarChamadasSistema()
{
#if QUIBADOR_DESPACHO
    void* pilha[4];
    backtrace (pilha, 4); // loads the unwinder now, not first inside the signal handler
    struct sigaction acao = {};
    acao.sa_sigaction = aoChamarSistema;
    acao.sa_flags = SA_SIGINFO;
    sigemptyset (&acao.sa_mask);
    sigaction (SIGSYS, &acao, nullptr);
    return prctl (PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, 0, 0, &seletor) == 0;
#else
    return false;
#endif
}

// The audio thread's side of one block, as a host's audio callback would run it: everything inside is
// counted, watched for system calls and, under RealtimeSanitizer, inside its real-time section.
struct SecaoTempoReal
{
    SecaoTempoReal()
    {
#if QUIBADOR_RTSAN
        __rtsan_realtime_enter();
#endif
        contando = true;
#if QUIBADOR_DESPACHO
        seletor = SYSCALL_DISPATCH_FILTER_BLOCK;
#endif
    }

    ~SecaoTempoReal()
    {
#if QUIBADOR_DESPACHO
        seletor = SYSCALL_DISPATCH_FILTER_ALLOW;
#endif
        contando = false;
#if QUIBADOR_RTSAN
        __rtsan_realtime_exit();
#endif
    }
};

constexpr int BLOCO = 512;

// One block as the host hands it over, all of it built before the audio thread starts.
struct Bloco
{
    int tamanho;
    bool tocando;
    bool comPosicao;
    double salto;       // the host jumps to this position before the block; NaN: it does not
    double tempo;       // a new host tempo; 0: unchanged
    bool pedirAbertura; // the editor asks for the intro clip (played while the host is stopped)
    juce::MidiBuffer midi;
};

// Random blocks of 0 to 512 samples: notes (recorded while the host plays), long system-exclusive
// messages, transport jumps (pre-roll included) and tempo changes, the play head now and then
// giving no position, and stretches with the host stopped in which the intro clip is asked for.
std::vector<Bloco> sortearBlocos (int quantos, juce::Random& aleatorio)
{
    std::vector<Bloco> blocos;
    for (int i = 0; i < quantos; ++i)
    {
        Bloco b { aleatorio.nextInt (BLOCO + 1), (i / 200) % 5 != 4, i % 97 != 5, std::nan (""), 0.0, i % 1000 == 800, {} };
        if (aleatorio.nextInt (60) == 0)
            b.salto = aleatorio.nextDouble() * 160.0 - 8.0;
        if (aleatorio.nextInt (90) == 0)
            b.tempo = 40.0 + aleatorio.nextInt (200);
        b.midi.ensureSize (1024);
        for (int n = 0; n < 6; ++n)
        {
            const int pos = aleatorio.nextInt (BLOCO + 8);
            const int nota = aleatorio.nextInt (128);
            b.midi.addEvent (juce::MidiMessage::noteOn (1, nota, juce::uint8 (aleatorio.nextInt (128))), pos);
            b.midi.addEvent (juce::MidiMessage::noteOff (1, nota), pos + 3);
        }
        // A left-hand chord now and then: three keys at one sample, let go a little later.
        if (aleatorio.nextInt (4) == 0)
        {
            const int pos = aleatorio.nextInt (BLOCO + 8), raiz = 36 + aleatorio.nextInt (20);
            for (const int intervalo : { 0, 3 + aleatorio.nextInt (2), 7 })
            {
                b.midi.addEvent (juce::MidiMessage::noteOn (1, raiz + intervalo, juce::uint8 (90)), pos);
                b.midi.addEvent (juce::MidiMessage::noteOff (1, raiz + intervalo), pos + 200);
            }
        }
        // Controllers, some of them mapped or being learned (MIDI learn), a burst of them now and then,
        // with pitch bend and aftertouch among them.
        for (int n = aleatorio.nextInt (4) == 0 ? 40 : 3; n > 0; --n)
            b.midi.addEvent (juce::MidiMessage::controllerEvent (1 + aleatorio.nextInt (3), 70 + aleatorio.nextInt (8), aleatorio.nextInt (128)),
                             aleatorio.nextInt (BLOCO + 8));
        b.midi.addEvent (juce::MidiMessage::pitchWheel (1, aleatorio.nextInt (16384)), aleatorio.nextInt (BLOCO));
        b.midi.addEvent (juce::MidiMessage::channelPressureChange (1, aleatorio.nextInt (128)), aleatorio.nextInt (BLOCO));
        const juce::uint8 sysex[40] {};
        b.midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, 40), 5);
        blocos.push_back (std::move (b));
    }
    return blocos;
}

class TempoReal : public testing::TestWithParam<double>
{
};
} // namespace

// At every sample rate: 2000 random blocks of the whole song on an audio thread, with live MIDI out on,
// while the message thread changes programs, pulls tracks (and undoes them), restores a saved state, writes melodies, moves
// parameters, switches MIDI out, asks for MIDI learn and reads the event queue; controllers in the blocks drive
// mapped parameters. Not one processBlock allocates or makes a system call; the MIDI that goes out never starts a note twice nor ends one it did not start.
TEST_P (TempoReal, ProcessBlockNeverAllocatesNorCallsTheSystem)
{
    const double taxa = GetParam();
    QuibadorProcessor processador;
    HostOffline host (processador, taxa, BLOCO);
    juce::AudioBuffer<float> audio (2, BLOCO);
    juce::Random aleatorio (7);
    const auto blocos = sortearBlocos (2000, aleatorio);

    processador.setCurrentProgram (7);
    processador.puxarFaixa();
    processador.definirSaidaMidi (true);
    processador.controlesMidi.mapear (0, 70, quibador::P_BRILHO); // MIDI learn: mapped controllers, learned anew below
    processador.controlesMidi.mapear (1, 71, quibador::P_KEY);
    juce::MemoryBlock salvo;
    processador.getStateInformation (salvo);
    processador.setCurrentProgram (0);
    processador.gravar = true;
    processador.definirParametro (quibador::P_ARRANJO, 1.0f); // the whole song: sections, fills, glitch repeats
    processador.definirParametro (quibador::P_GLITCH, 0.6f);
    processador.definirGroove ({ 0.62f, true, 3 }); // swung and with the strongest feel
    processador.maoEsquerda = true;                 // chords below the split lead the band (switched on and off below)

    std::atomic<bool> terminou { false };
    std::atomic<bool> vigiando { false };
    std::atomic<int> blocosComAbertura { 0 };
    std::atomic<int> notasEnviadas { 0 };
    std::atomic<int> errosMidi { 0 };
    alocacoes = 0;
    chamadasSistema = 0;
    primeiraChamada = -1;

    std::thread audioThread ([&] {
        vigiando = vigiarChamadasSistema();
#if QUIBADOR_RTSAN
        __rtsan_realtime_enter(); // the sanitizer's state for this thread is made here, not in a block
        __rtsan_realtime_exit();
#endif
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        bool soando[16][128] {};
        for (auto& b : blocos)
        {
            host.tocando = b.tocando;
            host.comPosicao = b.comPosicao;
            if (! std::isnan (b.salto))
                host.ppq = b.salto;
            if (b.tempo > 0.0)
                host.bpm = b.tempo;
            if (b.pedirAbertura)
                processador.pedirAbertura = true;
            midi.clear();
            midi.addEvents (b.midi, 0, -1, 0);
            juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, b.tamanho);
            {
                SecaoTempoReal secao;
                host.processar (vista, midi);
            }
            if (processador.aberturaTocando)
                ++blocosComAbertura;
            for (const auto m : midi)
            {
                const auto* d = m.data;
                const bool liga = (d[0] & 0xf0) == 0x90 && d[2] > 0;
                bool& s = soando[d[0] & 0x0f][d[1] & 0x7f];
                if (liga == s || m.samplePosition < 0 || m.samplePosition >= std::max (1, b.tamanho))
                    ++errosMidi;
                s = liga;
                notasEnviadas += liga ? 1 : 0;
            }
        }
        terminou = true;
    });

    // The message thread, meanwhile.
    juce::Random sorteio (11);
    int acoes = 0, eventosMao = 0, aprendidos = 0;
    while (! terminou.load())
    {
        switch (sorteio.nextInt (5))
        {
            case 0: processador.setCurrentProgram (sorteio.nextInt (13)); break;
            case 1:
                // through the editor's history, undone now and then
                processador.historico.registrar ("PUXAR FAIXA", [&] { processador.puxarFaixa(); });
                if (sorteio.nextBool())
                    processador.historico.desfazer();
                break;
            case 2: processador.setStateInformation (salvo.getData(), int (salvo.getSize())); break;
            case 4:
                if (sorteio.nextInt (20) == 0)
                    processador.definirSaidaMidi (! processador.saidaMidi());
                else if (sorteio.nextInt (8) == 0)
                    processador.definirGroove ({ 0.5f + 0.25f * sorteio.nextFloat(), sorteio.nextBool(), sorteio.nextInt (4) });
                else if (sorteio.nextInt (6) == 0)
                {
                    // MIDI learn: a parameter learns the next controller, or forgets its own.
                    if (sorteio.nextInt (4) == 0)
                        processador.controlesMidi.esquecer (sorteio.nextInt (quibador::NUM_PARAMS));
                    else
                        processador.controlesMidi.aprender (sorteio.nextInt (quibador::NUM_PARAMS));
                }
                else if (sorteio.nextInt (9) == 0)
                {
                    // The left hand's switches, its split, and one's own progression.
                    processador.maoEsquerda = sorteio.nextInt (4) != 0;
                    processador.segurarSoEnquanto = sorteio.nextBool();
                    processador.pedirDivisao = sorteio.nextInt (8) == 0;
                    processador.definirGrauProprio (sorteio.nextInt (4), sorteio.nextInt (7));
                }
                else
                    processador.definirParametro (sorteio.nextInt (quibador::NUM_PARAMS), sorteio.nextFloat());
                break;
            case 3:
            {
                quibador::Step melodia[quibador::NUM_PASSOS] {};
                melodia[sorteio.nextInt (quibador::NUM_PASSOS)] = quibador::Step { 1, int8_t (sorteio.nextInt (8)), 0, 0 };
                processador.escreverPassos (melodia);
                break;
            }
            default: processador.definirParametro (sorteio.nextInt (quibador::NUM_PARAMS), sorteio.nextFloat()); break;
        }
        processador.avisarHost(); // as its timer does: the controllers' values to the host
        Evento e;
        while (processador.lerEvento (e))
        {
            eventosMao += e.tipo == EVENTO_MAO ? 1 : 0;
            aprendidos += e.tipo == EVENTO_APRENDIDO ? 1 : 0;
        }
        ++acoes;
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    audioThread.join();

    EXPECT_EQ (alocacoes.load(), 0) << "heap allocations inside processBlock";
#if QUIBADOR_DESPACHO
    EXPECT_TRUE (vigiando.load()) << "the kernel's system call dispatch is not available";
#endif
    EXPECT_EQ (chamadasSistema.load(), 0) << "system calls inside processBlock, the first: number " << primeiraChamada.load();
    EXPECT_GT (processador.contGravado.load(), 0) << "notes were recorded while the host played";
    EXPECT_GT (processador.tomadas.load(), 1) << "recording takes began (the melody before each kept) and ended";
    EXPECT_GT (notasEnviadas.load(), 100) << "MIDI out played";
    EXPECT_EQ (errosMidi.load(), 0) << "MIDI out sent a second on, an off without its on, or an event outside its block";
    EXPECT_GT (blocosComAbertura.load(), 0) << "the intro clip played while the host was stopped";
    EXPECT_GT (acoes, 0) << "the message thread worked while the audio thread rendered";
    EXPECT_GT (eventosMao, 0) << "left-hand chords were read on the audio thread";
    EXPECT_GT (aprendidos, 0) << "controllers were learned on the audio thread";
    EXPECT_FALSE (processador.controlesMidi.lista().empty()) << "controllers stayed mapped";
}

INSTANTIATE_TEST_SUITE_P (Taxas, TempoReal, testing::Values (8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0),
                          [] (const testing::TestParamInfo<double>& i) { return std::to_string (int (i.param)) + "Hz"; });

TEST (AllocationCounter, CountsWhatItShould)
{
    alocacoes = 0;
    contando = true;
    int* volatile p = new int (3); // volatile: the compiler may not leave the allocation out
    contando = false;
    delete p;
    EXPECT_EQ (alocacoes.load(), 1);
}

#if QUIBADOR_DESPACHO
// The watch on system calls sees one made inside a section, and none outside.
TEST (SystemCallWatch, SeesACallInsideTheSectionOnly)
{
    std::thread ([] {
        ASSERT_TRUE (vigiarChamadasSistema());
        chamadasSistema = 0;
        primeiraChamada = -1;
        EXPECT_GT (syscall (SYS_getpid), 0); // outside: not seen
        EXPECT_EQ (chamadasSistema.load(), 0);
        {
            SecaoTempoReal secao;
            EXPECT_GT (syscall (SYS_getppid), 0); // inside: seen, and still answered
        }
        EXPECT_EQ (chamadasSistema.load(), 1);
        EXPECT_EQ (primeiraChamada.load(), long (SYS_getppid));
        chamadasSistema = 0;
        primeiraChamada = -1;
    }).join();
}
#endif

#if QUIBADOR_RTSAN
// The sanitizer is really in this program: inside the section each of these ends it with its report.
// The framework's own lock is among them: a host wrapper holding it around processBlock would be
// reported too, which is why the section is entered inside the wrapper's place, around processBlock.
TEST (RealtimeSanitizer, StopsWhatTheAudioThreadMustNotDo)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    struct Caso
    {
        const char* nome;
        std::function<void()> acao;
        const char* funcao;
    };
    static std::mutex trava;
    static juce::CriticalSection secaoCritica;
    const Caso casos[] = {
        { "allocation", [] { __rtsan_realtime_enter(); void* volatile p = std::malloc (64); std::free (p); }, "malloc" },
        { "lock", [] { __rtsan_realtime_enter(); const std::lock_guard<std::mutex> g (trava); }, "pthread_mutex_lock" },
        { "framework lock", [] { __rtsan_realtime_enter(); const juce::ScopedLock l (secaoCritica); }, "pthread_mutex_lock" },
        { "sleep", [] { __rtsan_realtime_enter(); std::this_thread::sleep_for (std::chrono::milliseconds (1)); }, "nanosleep" },
        { "file", [] { __rtsan_realtime_enter(); if (auto* f = std::fopen ("/dev/null", "r")) std::fclose (f); }, "fopen" },
    };
    for (const auto& c : casos)
        EXPECT_DEATH (c.acao(), std::string ("unsafe function `") + c.funcao + "` in real-time context") << c.nome;
}
#endif
