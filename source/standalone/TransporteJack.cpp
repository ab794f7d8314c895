/*
 * Reaches JACK's transport through libjack loaded with `dlopen`. `conectar` loads the library
 * once, resolves six functions into `Funcoes` and opens a client. `consultar`, `iniciar`, `parar`
 * and `localizar` do nothing while the client pointer is null. The client pointer is atomic so
 * that the audio thread can read it while the message thread sets it.
 */
#include "TransporteJack.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include <dlfcn.h>

struct TransporteJack::Funcoes
{
    jack_client_t* (*abrir) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*fechar) (jack_client_t*) = nullptr;
    jack_transport_state_t (*consultar) (const jack_client_t*, jack_position_t*) = nullptr;
    void (*iniciar) (jack_client_t*) = nullptr;
    void (*parar) (jack_client_t*) = nullptr;
    int (*localizar) (jack_client_t*, jack_nframes_t) = nullptr;
};

namespace
{
template <typename F>
bool carregar (void* biblioteca, const char* nome, F& funcao)
{
    // The symbol's address is cast to the exact function-pointer type of the field.
    funcao = reinterpret_cast<F> (dlsym (biblioteca, nome));
    return funcao != nullptr;
}
} // namespace

TransporteJack::~TransporteJack()
{
    // The pointer is cleared before closing, so that `conectado` already reads false.
    if (auto* c = static_cast<jack_client_t*> (cliente.exchange (nullptr)))
        funcoes->fechar (c);
    delete funcoes;
    if (biblioteca != nullptr)
        dlclose (biblioteca);
}

bool TransporteJack::conectar()
{
    if (conectado())
        return true;
    // Loaded only once: after a failed client open, later calls only retry opening the client.
    if (biblioteca == nullptr)
    {
        biblioteca = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (biblioteca == nullptr)
            return false;
        auto f = new Funcoes;
        if (! (carregar (biblioteca, "jack_client_open", f->abrir) && carregar (biblioteca, "jack_client_close", f->fechar)
               && carregar (biblioteca, "jack_transport_query", f->consultar)
               && carregar (biblioteca, "jack_transport_start", f->iniciar)
               && carregar (biblioteca, "jack_transport_stop", f->parar)
               && carregar (biblioteca, "jack_transport_locate", f->localizar)))
        {
            // A single missing symbol unloads the library, and the next call tries everything
            // again.
            delete f;
            dlclose (biblioteca);
            biblioteca = nullptr;
            return false;
        }
        funcoes = f;
    }
    jack_status_t estado {};
    // `JackNoStartServer` fails instead of launching a server.
    auto* c = funcoes->abrir ("Quibador 24600 transporte", JackNoStartServer, &estado);
    cliente.store (c);
    return c != nullptr;
}

bool TransporteJack::consultar (PosicaoJack& posicao) const
{
    auto* c = static_cast<jack_client_t*> (cliente.load());
    if (c == nullptr)
        return false;
    jack_position_t p {};
    // The frame is always filled; the bar, beat and tempo fields only when JACK marks BBT valid,
    // otherwise they keep whatever `posicao` held.
    const auto estado = funcoes->consultar (c, &p);
    posicao.rodando = estado == JackTransportRolling; // "starting" waits for slow clients: not moving yet
    posicao.quadro = int64_t (p.frame);
    posicao.temBbt = (p.valid & JackPositionBBT) != 0;
    if (posicao.temBbt)
    {
        posicao.compasso = p.bar;
        posicao.batida = p.beat;
        posicao.tique = p.tick;
        posicao.tiquesPorBatida = p.ticks_per_beat;
        posicao.batidasPorCompasso = p.beats_per_bar;
        posicao.tipoBatida = p.beat_type;
        posicao.bpm = p.beats_per_minute;
    }
    return true;
}

void TransporteJack::iniciar()
{
    if (auto* c = static_cast<jack_client_t*> (cliente.load()))
        funcoes->iniciar (c);
}

void TransporteJack::parar()
{
    if (auto* c = static_cast<jack_client_t*> (cliente.load()))
        funcoes->parar (c);
}

void TransporteJack::localizar (int64_t quadro)
{
    if (auto* c = static_cast<jack_client_t*> (cliente.load()))
        funcoes->localizar (c, jack_nframes_t (quadro < 0 ? 0 : quadro));
}

void silenciarJack()
{
    if (void* biblioteca = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL))
    {
        using Mensagens = void (*) (void (*) (const char*));
        // A callback that drops every message.
        const auto nada = [] (const char*) {};
        for (const char* nome : { "jack_set_error_function", "jack_set_info_function" })
            if (auto definir = reinterpret_cast<Mensagens> (dlsym (biblioteca, nome)))
                definir (nada);
        // Kept open: libjack keeps the functions it was given.
    }
}
