#pragma once

#include "RelogioMidi.h"

#include <atomic>
#include <cstdint>

// MIDI clock over JACK: a client of our own ("Quibador 24600 clock") with a MIDI output that sends our
// transport as clock ("clock_out") and a MIDI input whose clock the band can follow ("clock_in"). libjack
// is loaded at run time, as for the transport. Its audio input "sync" is fed by the Standalone's own first
// output, so that JACK runs it after the Standalone's audio in every cycle: the clock sent for a cycle is
// the position the band played in it, with no cycle of delay. The band follows an incoming clock one cycle
// late (a tick is read in the cycle it arrives, so the band plays it in the next, at its own frame).
class RelogioJack
{
public:
    RelogioJack() = default;
    ~RelogioJack();

    // Message thread: opens and activates the client once; false if there is no server (or no libjack).
    bool conectar();
    bool conectado() const { return cliente.load() != nullptr; }
    void enviarRelogio (bool sim) { enviando.store (sim); }
    // Message thread, now and then: links "sync" to the Standalone's output once both are there.
    void ligarSincronia();

    // Audio thread (the Standalone's), once per block: the position the block plays at.
    void publicarTransporte (bool tocando, double ppq, double tempo, double taxa);

    // Audio thread: the incoming clock's transport for a block of `quadros` frames starting now; false when
    // not connected or no clock has come.
    bool lerEntrada (int quadros, bool& tocando, double& ppq, double& tempo, double taxa);

private:
    struct Funcoes;
    static int processar (uint32_t quadros, void* eu);
    void ciclo (uint32_t quadros);

    void* biblioteca = nullptr;
    Funcoes* funcoes = nullptr;
    std::atomic<void*> cliente { nullptr };
    void* saida = nullptr;
    void* entrada = nullptr;
    void* sincronia = nullptr;
    bool sincronizado = false;
    std::atomic<bool> enviando { false };

    // Written by one thread and read by another whole: a sequence number, odd while writing.
    std::atomic<uint32_t> versaoTransporte { 0 };
    std::atomic<bool> tTocando { false };
    std::atomic<double> tPpq { 0.0 }, tTempo { 120.0 }, tTaxa { 48000.0 };
    std::atomic<uint32_t> tBlocos { 0 }; // blocks the Standalone played

    std::atomic<uint32_t> versaoEntrada { 0 };
    std::atomic<bool> eTocando { false };
    std::atomic<double> eQuadrosPorTique { 0.0 }, eOrigem { 0.0 };
    std::atomic<int64_t> eContagemBase { 0 }, ePosicaoBase { 0 }, eUltima { -1 }, eParada { 0 };

    std::atomic<int64_t> contados { 0 }; // frames of the cycles run so far
    // The Standalone's audio thread's own: where its last block started, and how long it was.
    int64_t inicioAnterior = -1, quadrosAnteriores = 0, contadosVistos = -1;

    // The JACK thread's own.
    relogio_midi::Gerador gerador;
    relogio_midi::Seguidor seguidor;
    uint32_t blocosVistos = 0;
    bool tocavaAntes = false;
    double ppqAntes = 0.0, tempoAntes = 120.0;
    int64_t quadrosAntes = 0;

    RelogioJack (const RelogioJack&) = delete;
    RelogioJack& operator= (const RelogioJack&) = delete;
};
