#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// What JACK's transport said for one cycle, as plain values (filled from jack_position_t).
struct PosicaoJack
{
    bool rodando = false;             // JackTransportRolling (or starting)
    int64_t quadro = 0;               // the transport's frame at the cycle's first sample
    bool temBbt = false;              // a timebase master gives bar, beat and tick
    int32_t compasso = 1, batida = 1; // 1-based, as JACK counts
    int32_t tique = 0;
    double tiquesPorBatida = 1920.0;
    float batidasPorCompasso = 4.0f;
    float tipoBatida = 4.0f; // the beat's note value: 4 = quarter notes
    double bpm = 120.0;
};

// The Standalone's own transport: play, stop, back to bar 1 and a tempo, counted in samples. The
// message thread asks; the audio thread takes the requests at the start of each block and gets the
// block's position. The position in quarter notes is the anchor's plus the samples since the anchor
// times tempo / 60 / rate, so it comes out the same whatever the block sizes; a tempo change, a return
// to bar 1 and a new sample rate set a new anchor where the transport is at that moment.
class Relogio
{
public:
    static constexpr double TEMPO_MIN = 30.0, TEMPO_MAX = 300.0;

    struct Posicao
    {
        bool tocando = false;
        double ppq = 0.0;     // quarter notes at the block's first sample
        double tempo = 120.0; // beats per minute
        int64_t amostras = 0; // samples played since the last return to bar 1
    };

    // Any thread.
    void tocar (bool sim) { pedidoTocar.store (sim); }
    void alternar() { pedidoTocar.store (! pedidoTocar.load()); }
    void voltarAoInicio() { pedidosVolta.fetch_add (1); }
    // Clamped to 30..300; not a number leaves the tempo as it is.
    void definirTempo (double bpm);
    bool tocarPedido() const { return pedidoTocar.load(); }
    double tempoPedido() const { return pedidoTempo.load(); }

    // What the last block played at, for the display.
    bool tocando() const { return publicadoTocando.load (std::memory_order_relaxed); }
    double ppq() const { return publicadoPpq.load (std::memory_order_relaxed); }
    double tempo() const { return publicadoTempo.load (std::memory_order_relaxed); }

    // Audio thread: the position of the next block of `amostras` samples at `taxa` Hz, from our own
    // transport; the transport then moves past the block while playing.
    Posicao bloco (int amostras, double taxa);

    // Audio thread: the same block placed by JACK's transport. With bar, beat and tick from a timebase
    // master the position and tempo are theirs; without them the frame counts at our own tempo. Our own
    // transport follows along, so that turning the following off goes on from where JACK was.
    Posicao blocoJack (const PosicaoJack& jack, int amostras, double taxa);

    // Audio thread: the block placed by another outside transport (an incoming MIDI clock), its position
    // and tempo given; our own follows along as with JACK's.
    Posicao blocoExterno (bool tocando, double ppq, double tempo, int amostras, double taxa);

    // Quarter notes of a JACK position: bars and beats of its time signature, in quarter notes.
    static double ppqJack (const PosicaoJack& jack, double tempoSemBbt, double taxa);

private:
    void publicar (const Posicao& p);

    std::atomic<bool> pedidoTocar { false };
    std::atomic<double> pedidoTempo { 120.0 };
    std::atomic<uint32_t> pedidosVolta { 0 };

    // Audio thread only.
    bool tocandoAgora = false;
    double tempoAgora = 120.0;
    double taxaAgora = 0.0;
    double ppqAncora = 0.0;
    int64_t desdeAncora = 0; // samples played since the anchor
    int64_t amostras = 0;
    uint32_t voltasVistas = 0;

    std::atomic<bool> publicadoTocando { false };
    std::atomic<double> publicadoPpq { 0.0 };
    std::atomic<double> publicadoTempo { 120.0 };
};

static_assert (std::atomic<double>::is_always_lock_free, "the audio thread reads the tempo without locks");

// Bar and beat of a position in quarter notes (4/4), both from 1: "5.3". Before 0 counts as 0.
std::string compassoBatida (double ppq);
