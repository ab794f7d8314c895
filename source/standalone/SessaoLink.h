#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// A Link session (Debian's ableton-link-dev): peers on the local network share a tempo, a bar phase
// (quantum of 4 beats) and, with start/stop sync, playing and stopping. Off until switched on. Its
// network threads are Link's own; the audio thread only captures the session state (real-time safe).
class SessaoLink
{
public:
    static constexpr double QUANTUM = 4.0;

    SessaoLink();
    ~SessaoLink();

    // Message thread.
    void ligar (bool sim);
    bool ligada() const { return ativa.load(); }
    int pares() const;
    // Leading: a new tempo, and starting (from bar 1, at the session's next bar) or stopping, for everyone.
    void definirTempo (double bpm);
    void tocar (bool sim);
    bool tocando() const;

    // Audio thread: the session's transport for a block that reaches the output `latencia` samples from
    // now; false while switched off.
    bool bloco (int amostras, double taxa, int latencia, bool& tocando, double& ppq, double& tempo);

private:
    struct Dados;
    std::unique_ptr<Dados> dados;
    std::atomic<bool> ativa { false };

    SessaoLink (const SessaoLink&) = delete;
    SessaoLink& operator= (const SessaoLink&) = delete;
};
