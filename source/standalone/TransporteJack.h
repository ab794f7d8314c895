#pragma once

#include "Relogio.h"

#include <atomic>

// JACK's transport, through the libjack the framework's JACK device loads at run time (opened here the
// same way, so that nothing links against JACK). A client of our own, with no ports and never activated,
// reads the transport on the audio thread (jack_transport_query is real-time safe) and moves it for the
// transport strip.
class TransporteJack
{
public:
    TransporteJack() = default;
    ~TransporteJack();

    // Message thread: connects to the running JACK server once; false if there is none (or no libjack).
    bool conectar();
    bool conectado() const { return cliente.load() != nullptr; }

    // Audio thread: the transport now; false when not connected.
    bool consultar (PosicaoJack& posicao) const;

    // Message thread: start, stop, relocate (frame 0 is bar 1).
    void iniciar();
    void parar();
    void localizar (int64_t quadro);

private:
    struct Funcoes;
    void* biblioteca = nullptr;
    Funcoes* funcoes = nullptr;
    std::atomic<void*> cliente { nullptr };

    TransporteJack (const TransporteJack&) = delete;
    TransporteJack& operator= (const TransporteJack&) = delete;
};

// Keeps libjack from printing to the terminal (it complains at every look for a server that is not
// running, which the device list does at each launch); the application says itself what it could open.
void silenciarJack();
