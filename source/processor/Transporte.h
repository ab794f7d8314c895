#pragma once

#include <cstdint>
#include <optional>

// What a host's play head said for one block, as plain values. Hosts differ in what they fill in: VST3
// hosts give the position in quarter notes; LV2 hosts reach us through the framework's wrapper, which
// takes the quarter notes only from time:beat (Ardour sends none, only bar, frame and tempo; some hosts
// send there the beat within the bar, counted from 0 or from 1) and keeps nothing from one block to the
// next (jalv sends the position only when the transport changes, others only when the beat changes).
struct PosicaoHost
{
    bool temPosicao = false; // the play head answered at all
    bool tocando = false;
    std::optional<double> ppq;          // quarter notes since the start (or, with the bar count, maybe a beat in the bar)
    std::optional<int64_t> compasso;    // bars since the start, 0 = the first bar
    int numerador = 4, denominador = 4; // time signature, for the bar count
    std::optional<int64_t> amostras;    // the timeline in samples
    std::optional<double> bpm;
};

// Turns what the host said into the transport a block plays at, from the sources the block has, checked
// against each other and against where the last block ended: the quarter-note position alone; the bar
// count with a beat, read in whichever of the ways hosts count it agrees with the rest; the bar count
// alone, placed within the bar by the samples and tempo since the last block; else the timeline in
// samples with the tempo. With no position at all, a host that sends only changes (`levarAdiante`) has
// its transport carried on from the end of the last block.
class Transporte
{
public:
    struct Bloco
    {
        bool tocando = false;
        double ppq = 0.0;     // at the block's first sample
        double tempo = 120.0; // as the host gave it, not clamped
    };

    // One block of `amostras` samples at `taxa` Hz; remembers where it ends for the next block.
    Bloco ler (const PosicaoHost& host, int amostras, double taxa, bool levarAdiante);

    // Positions beyond this (15 years at 120 BPM) would overflow the bar numbers.
    static constexpr double LIMITE_PPQ = 1.0e9;

private:
    // The ways a host counts the beat it sends with the bar count.
    enum class Contagem
    {
        DoInicio,         // quarter notes since the start, as LV2 means it
        NoCompassoDeZero, // the beat within the bar, the bar's first beat being 0
        NoCompassoDeUm,   // the beat within the bar, the bar's first beat being 1
    };
    double posicaoSemPpq (const PosicaoHost& host, double porAmostra);
    double comCompasso (const PosicaoHost& host, std::optional<double> pelasAmostras, bool seguido);
    // The position within [de, ate): the last block's end where the host went on from it and it falls
    // inside, else the timeline in samples where that falls inside, else the last block's end within a
    // rounding of the edges, else the start.
    double dentro (double de, double ate, std::optional<double> pelasAmostras, bool seguido) const;

    bool conhecido = false; // a block with a position has been seen
    Bloco ultimo;
    double fim = 0.0;                   // the position after the last block's last sample
    double ancora = 0.0;                // the last position the host gave (or where it stopped)
    int64_t desdeAncora = 0;            // samples played since
    std::optional<int64_t> amostrasFim; // the host's sample timeline there, when it gave one
    std::optional<Contagem> contagem;   // the way this host's beats were last confirmed by its other sources
    bool palpite = false;               // the position carried on came from a reading nothing confirmed
};
