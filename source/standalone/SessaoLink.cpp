/*
 * Hides a Link instance behind a private structure. Message-thread calls capture the app session
 * state, change it and commit it. The audio thread captures the audio session state and turns a
 * running count of played samples into host time through a filter. That count only advances while
 * the session is on.
 */
#include "SessaoLink.h"

#include <ableton/Link.hpp>
#include <ableton/link/HostTimeFilter.hpp>

#include <chrono>

struct SessaoLink::Dados
{
    // The session starts at 120 BPM until a tempo is committed or peers join.
    ableton::Link link { 120.0 };
    // The audio thread's: the block's start in host time, from the samples played (smoothed over the
    // last 512 blocks, so that the callback's own jitter does not move the beat).
    ableton::link::HostTimeFilter<ableton::link::platform::Clock> filtro;
    double amostras = 0.0;
};

SessaoLink::SessaoLink() : dados (std::make_unique<Dados>())
{
    // Enabled before the session is switched on, so that play and stop are shared from the first
    // connection.
    dados->link.enableStartStopSync (true);
}

SessaoLink::~SessaoLink()
{
    // Disabled before the instance is destroyed with `dados`.
    dados->link.enable (false);
}

void SessaoLink::ligar (bool sim)
{
    dados->link.enable (sim);
    ativa.store (sim);
}

int SessaoLink::pares() const { return int (dados->link.numPeers()); }

void SessaoLink::definirTempo (double bpm)
{
    auto estado = dados->link.captureAppSessionState();
    estado.setTempo (bpm, dados->link.clock().micros());
    dados->link.commitAppSessionState (estado);
}

void SessaoLink::tocar (bool sim)
{
    auto estado = dados->link.captureAppSessionState();
    const auto agora = dados->link.clock().micros();
    if (sim)
        estado.setIsPlayingAndRequestBeatAtTime (true, agora, 0.0, QUANTUM);
    else
        estado.setIsPlaying (false, agora);
    dados->link.commitAppSessionState (estado);
}

bool SessaoLink::tocando() const { return dados->link.captureAppSessionState().isPlaying(); }

bool SessaoLink::bloco (int amostras, double taxa, int latencia, bool& tocando, double& ppq, double& tempo)
{
    if (! ativa.load (std::memory_order_relaxed) || ! (taxa > 0.0))
        return false;
    auto& d = *dados;
    // For example, a latency of 480 samples at 48000 Hz adds 10000 microseconds.
    const auto inicio = d.filtro.sampleTimeToHostTime (d.amostras)
                        + std::chrono::microseconds (std::llround (1.0e6 * double (latencia) / taxa));
    // Advanced after use, so that the next block's start is this block's end.
    d.amostras += double (amostras);
    const auto estado = d.link.captureAudioSessionState();
    tocando = estado.isPlaying();
    tempo = estado.tempo();
    ppq = estado.beatAtTime (inicio, QUANTUM);
    return true;
}
