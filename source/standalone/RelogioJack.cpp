/*
 * Runs a JACK client of its own that sends and receives MIDI clock. libjack is loaded with dlopen,
 * so the program also runs without it. Two threads share state through sequence-numbered atomics.
 * The Standalone's audio thread publishes each block's position in publicarTransporte and reads
 * the incoming clock in lerEntrada. JACK's thread, in ciclo, counts frames, feeds incoming events
 * to the Seguidor, publishes its snapshot, and turns the published position into clock messages
 * through the Gerador. conectar must succeed before either side has anything to do.
 */
#include "RelogioJack.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>

// The libjack calls, resolved by name. The JACK headers supply the types and constants, and the
// calls go through these pointers instead of a link to the library.
struct RelogioJack::Funcoes
{
    jack_client_t* (*abrir) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*fechar) (jack_client_t*) = nullptr;
    jack_port_t* (*registrar) (jack_client_t*, const char*, const char*, unsigned long, unsigned long) = nullptr;
    int (*processo) (jack_client_t*, JackProcessCallback, void*) = nullptr;
    int (*ativar) (jack_client_t*) = nullptr;
    int (*ligar) (jack_client_t*, const char*, const char*) = nullptr;
    const char* (*nomePorta) (const jack_port_t*) = nullptr;
    void* (*buffer) (jack_port_t*, jack_nframes_t) = nullptr;
    void (*limpar) (void*) = nullptr;
    int (*escrever) (void*, jack_nframes_t, const jack_midi_data_t*, size_t) = nullptr;
    uint32_t (*contar) (void*) = nullptr;
    int (*evento) (jack_midi_event_t*, void*, uint32_t) = nullptr;
};

namespace
{
template <typename F>
bool carregar (void* biblioteca, const char* nome, F& funcao)
{
    // A symbol that is missing gives null, which is reported as false.
    funcao = reinterpret_cast<F> (dlsym (biblioteca, nome));
    return funcao != nullptr;
}
} // namespace

RelogioJack::~RelogioJack()
{
    // The exchange clears cliente first, so that a ciclo still running sees null and returns
    // before the client is closed.
    if (auto* c = static_cast<jack_client_t*> (cliente.exchange (nullptr)))
        funcoes->fechar (c);
    delete funcoes;
    if (biblioteca != nullptr)
        dlclose (biblioteca);
}

bool RelogioJack::conectar()
{
    if (conectado())
        return true;
    // The library and its table are loaded once and kept across failed connections; only the
    // client is retried.
    if (biblioteca == nullptr)
    {
        biblioteca = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (biblioteca == nullptr)
            return false;
        auto f = new Funcoes;
        // All twelve symbols are required. If any one is missing, the library is unloaded and
        // funcoes stays null, never half filled.
        if (! (carregar (biblioteca, "jack_client_open", f->abrir) && carregar (biblioteca, "jack_client_close", f->fechar)
               && carregar (biblioteca, "jack_port_register", f->registrar)
               && carregar (biblioteca, "jack_set_process_callback", f->processo) && carregar (biblioteca, "jack_activate", f->ativar)
               && carregar (biblioteca, "jack_connect", f->ligar) && carregar (biblioteca, "jack_port_name", f->nomePorta)
               && carregar (biblioteca, "jack_port_get_buffer", f->buffer)
               && carregar (biblioteca, "jack_midi_clear_buffer", f->limpar)
               && carregar (biblioteca, "jack_midi_event_write", f->escrever)
               && carregar (biblioteca, "jack_midi_get_event_count", f->contar)
               && carregar (biblioteca, "jack_midi_event_get", f->evento)))
        {
            delete f;
            dlclose (biblioteca);
            biblioteca = nullptr;
            return false;
        }
        funcoes = f;
    }
    jack_status_t estado {};
    // JackNoStartServer makes this fail when no server is running, instead of starting one.
    auto* c = funcoes->abrir ("Quibador 24600 clock", JackNoStartServer, &estado);
    if (c == nullptr)
        return false;
    auto* s = funcoes->registrar (c, "clock_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    auto* e = funcoes->registrar (c, "clock_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    auto* sinc = funcoes->registrar (c, "sync", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // On failure, closing the client also drops whichever ports were registered.
    if (s == nullptr || e == nullptr || sinc == nullptr || funcoes->processo (c, &RelogioJack::processar, this) != 0)
    {
        funcoes->fechar (c);
        return false;
    }
    // The ports and cliente are set before activation, because ciclo may run as soon as the client
    // is active, and it needs all of them.
    saida = s;
    entrada = e;
    sincronia = sinc;
    cliente.store (c);
    if (funcoes->ativar (c) != 0)
    {
        // Reset so that conectado reports false and a later conectar starts over.
        cliente.store (nullptr);
        funcoes->fechar (c);
        return false;
    }
    // This can fail while the Standalone's port does not exist yet; later calls try again.
    ligarSincronia();
    return true;
}

void RelogioJack::ligarSincronia()
{
    auto* c = static_cast<jack_client_t*> (cliente.load());
    if (c == nullptr || sincronizado)
        return;
    // Run after the Standalone's audio (the connection orders the two clients in each cycle).
    const int r = funcoes->ligar (c, "Quibador 24600:out_1", funcoes->nomePorta (static_cast<jack_port_t*> (sincronia)));
    // EEXIST means the connection is already there, which counts as linked; any other failure
    // leaves sincronizado false for a retry.
    sincronizado = r == 0 || r == EEXIST;
}

void RelogioJack::publicarTransporte (bool tocando, double ppq, double tempo, double taxa)
{
    // The first increment makes the number odd, and the second makes it even again. A reader that
    // sees the same even number before and after its loads got a set of values from a single
    // write.
    versaoTransporte.fetch_add (1, std::memory_order_acq_rel);
    tTocando.store (tocando, std::memory_order_relaxed);
    tPpq.store (ppq, std::memory_order_relaxed);
    tTempo.store (tempo, std::memory_order_relaxed);
    tTaxa.store (taxa, std::memory_order_relaxed);
    // Counts published blocks, so that ciclo can tell whether a block was played since its last
    // cycle.
    tBlocos.fetch_add (1, std::memory_order_relaxed);
    versaoTransporte.fetch_add (1, std::memory_order_release);
}

bool RelogioJack::lerEntrada (int quadros, bool& tocando, double& ppq, double& tempo, double taxa)
{
    if (cliente.load() == nullptr)
        return false;
    relogio_midi::Seguidor::Instantaneo e;
    for (int tentativa = 0; tentativa < 8; ++tentativa)
    {
        const uint32_t v = versaoEntrada.load (std::memory_order_acquire);
        // An odd number means a write is under way, so this try is skipped.
        if (v & 1u)
            continue;
        e.tocando = eTocando.load (std::memory_order_relaxed);
        e.quadrosPorTique = eQuadrosPorTique.load (std::memory_order_relaxed);
        e.origem = eOrigem.load (std::memory_order_relaxed);
        e.contagemBase = eContagemBase.load (std::memory_order_relaxed);
        e.posicaoBase = ePosicaoBase.load (std::memory_order_relaxed);
        e.ultimaContagem = eUltima.load (std::memory_order_relaxed);
        e.posicaoParada = eParada.load (std::memory_order_relaxed);
        if (versaoEntrada.load (std::memory_order_acquire) == v)
            break;
    }
    // No tick period yet means no clock has arrived, so the caller uses another source.
    if (e.quadrosPorTique <= 0.0)
        return false;
    // One cycle behind the clock: the block plays what the clock said during the last cycle (which ended
    // where this block starts, the clock's client running after the Standalone in each cycle).
    // A cycle of ours that came late has not counted its frames yet: the band goes on from its last block.
    const auto contadosAgora = contados.load (std::memory_order_acquire);
    // Normally the block starts where the last JACK cycle started, at contados minus this block.
    // If contados has not moved, JACK's cycle has not run, so the block goes on from the previous
    // one: a start of 1024 with 256 frames gives 1280.
    const auto agora = contadosAgora == contadosVistos && inicioAnterior >= 0 ? inicioAnterior + quadrosAnteriores
                                                                              : contadosAgora - quadros;
    contadosVistos = contadosAgora;
    inicioAnterior = agora;
    quadrosAnteriores = quadros;
    tocando = e.tocando;
    ppq = e.ppq (agora);
    tempo = e.tempo (taxa);
    return true;
}

int RelogioJack::processar (uint32_t quadros, void* eu)
{
    // JACK calls a plain function with the pointer given at registration; this passes the call on
    // to the object.
    static_cast<RelogioJack*> (eu)->ciclo (quadros);
    return 0;
}

void RelogioJack::ciclo (uint32_t quadros)
{
    if (cliente.load (std::memory_order_relaxed) == nullptr)
        return;
    // Frames counted cycle after cycle (a late cycle would read the server's timer already in the next).
    const auto inicio = contados.load (std::memory_order_relaxed);
    // The release pairs with lerEntrada's acquire load of contados.
    contados.store (inicio + int64_t (quadros), std::memory_order_release);

    // The incoming clock.
    void* bufferEntrada = funcoes->buffer (static_cast<jack_port_t*> (entrada), quadros);
    const uint32_t n = funcoes->contar (bufferEntrada);
    bool mudou = false;
    for (uint32_t i = 0; i < n; ++i)
    {
        jack_midi_event_t evento;
        if (funcoes->evento (&evento, bufferEntrada, i) == 0 && evento.size > 0)
        {
            // The event's time is an offset within the cycle; adding inicio puts it on the running
            // frame count the Seguidor uses.
            seguidor.receber (evento.buffer, int (evento.size), inicio + int64_t (evento.time));
            mudou = true;
        }
    }
    // The snapshot is published only when events came, under the same odd/even scheme as the
    // transport.
    if (mudou)
    {
        const auto e = seguidor.instantaneo();
        versaoEntrada.fetch_add (1, std::memory_order_acq_rel);
        eTocando.store (e.tocando, std::memory_order_relaxed);
        eQuadrosPorTique.store (e.quadrosPorTique, std::memory_order_relaxed);
        eOrigem.store (e.origem, std::memory_order_relaxed);
        eContagemBase.store (e.contagemBase, std::memory_order_relaxed);
        ePosicaoBase.store (e.posicaoBase, std::memory_order_relaxed);
        eUltima.store (e.ultimaContagem, std::memory_order_relaxed);
        eParada.store (e.posicaoParada, std::memory_order_relaxed);
        versaoEntrada.fetch_add (1, std::memory_order_release);
    }

    // Our transport as clock, from the position the Standalone's block of this cycle played at.
    void* bufferSaida = funcoes->buffer (static_cast<jack_port_t*> (saida), quadros);
    // MIDI output buffers must be cleared in every cycle, so nothing from an earlier cycle goes
    // out again.
    funcoes->limpar (bufferSaida);
    bool tocando = false;
    double ppq = 0.0, tempo = 120.0, taxa = 48000.0;
    uint32_t blocos = 0;
    bool lido = false;
    for (int tentativa = 0; tentativa < 8 && ! lido; ++tentativa)
    {
        const uint32_t v = versaoTransporte.load (std::memory_order_acquire);
        if (v & 1u)
            continue;
        tocando = tTocando.load (std::memory_order_relaxed);
        ppq = tPpq.load (std::memory_order_relaxed);
        tempo = tTempo.load (std::memory_order_relaxed);
        taxa = tTaxa.load (std::memory_order_relaxed);
        blocos = tBlocos.load (std::memory_order_relaxed);
        lido = versaoTransporte.load (std::memory_order_acquire) == v;
    }
    // The Standalone played no block since our last cycle (it was late): the clock goes on from where it
    // was, so that a late cycle of the band's does not become a jump of the clock's.
    if (lido && blocos == blocosVistos && tocavaAntes)
    {
        tocando = true;
        tempo = tempoAntes;
        // For example, a previous ppq of 8.0 with 512 frames at 120 BPM and 48000 Hz gives 8.0 +
        // 512·120/60/48000 ≈ 8.0213.
        ppq = ppqAntes + double (quadrosAntes) * tempo / 60.0 / taxa;
    }
    blocosVistos = blocos;
    // The position is carried over only after a read that succeeded while playing.
    tocavaAntes = lido && tocando;
    ppqAntes = ppq;
    tempoAntes = tempo;
    quadrosAntes = int64_t (quadros);
    if (! lido || ! enviando.load (std::memory_order_relaxed))
        tocando = false; // switched off: a stop goes out, then nothing
    relogio_midi::Mensagem mensagens[256];
    // bloco fills at most 256 messages and returns how many it wrote.
    const int k = gerador.bloco (tocando, ppq, tempo, int (quadros), taxa, mensagens, 256);
    for (int i = 0; i < k; ++i)
        funcoes->escrever (bufferSaida, jack_nframes_t (mensagens[i].quadro), mensagens[i].bytes, size_t (mensagens[i].tamanho));
}
