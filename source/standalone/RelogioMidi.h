#pragma once

#include <cstdint>

// MIDI clock: 24 ticks a quarter note, start, stop, continue and song position (in sixteenths).
namespace relogio_midi
{
constexpr uint8_t TIQUE = 0xf8, INICIO = 0xfa, CONTINUA = 0xfb, PARA = 0xfc, POSICAO = 0xf2;
constexpr int TIQUES_POR_SEMINIMA = 24;

// One message of a block, at a frame of it.
struct Mensagem
{
    int quadro = 0;
    uint8_t bytes[3] {};
    int tamanho = 0;
};

// Sends the transport as MIDI clock, block after block (audio thread; no allocation). Tick k goes out at
// the first frame at or past quarter note k / 24. Starting from 0 sends a start; from anywhere else, or
// after a jump while playing (more than half a tick and two blocks), the song position of the next
// sixteenth and a continue, the ticks going on from that sixteenth.
class Gerador
{
public:
    // The position at the block's first frame; writes at most `maximo` messages in frame order and returns
    // how many.
    int bloco (bool tocando, double ppq, double tempo, int quadros, double taxa, Mensagem* saida, int maximo);

private:
    bool tocava = false;
    double ppqEsperado = 0.0; // where the last block ended
    int64_t proximo = 0;      // the next tick's number
};

// Follows an incoming MIDI clock (one thread feeds it the messages with their absolute frames; reading the
// position is for the same thread, or for another through `Instantaneo`). The tempo and the position come
// from a straight line fitted to the last 24 ticks' frames, which smooths the clock's jitter and follows a
// tempo change within a beat; the position never runs more than three ticks past the last tick received (a
// clock that vanishes without a stop stops the band within an eighth of a beat). After
// a silence (a clock that stops with its transport) the fit starts again from the first tick.
class Seguidor
{
public:
    void receber (const uint8_t* bytes, int tamanho, int64_t quadro);

    // What a reader needs to place a block, copied whole.
    struct Instantaneo
    {
        bool tocando = false;
        double quadrosPorTique = 0.0; // 0: no tick yet
        double origem = 0.0;          // the fitted frame of tick count 0
        int64_t contagemBase = 0;     // the tick count where the position was posicaoBase
        int64_t posicaoBase = 0;      // in ticks
        int64_t ultimaContagem = -1;
        int64_t posicaoParada = 0; // in ticks, while stopped

        // The position in quarter notes at an absolute frame, and the tempo at a sample rate.
        double ppq (int64_t quadro) const;
        double tempo (double taxa) const;
    };
    Instantaneo instantaneo() const { return estado; }

private:
    static constexpr int JANELA = 24;
    static constexpr int FOLGA = 3; // ticks the position may run past the last one received
    Instantaneo estado;
    int64_t contagem = -1; // every tick received, running or not
    int64_t quadros[JANELA] {};
    int64_t contagens[JANELA] {};
    int preenchidos = 0;
    bool esperandoPrimeiro = false; // started: the next tick is at posicaoParada
    void ajustar();
};
} // namespace relogio_midi
