// MIDI clock: what the Standalone sends for its transport, and how it follows a clock it receives.
#include "standalone/RelogioMidi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace relogio_midi;

namespace
{
constexpr double TAXA = 48000.0;

struct Enviada
{
    int64_t quadro;
    uint8_t status;
    int valor; // the song position's, in sixteenths
};

// The transport as the Standalone's clock plays it: tempo changes keep the position continuous. Renders
// `quadros` frames in blocks of random sizes and collects what the generator sends, with absolute frames.
struct Transporte
{
    Gerador gerador;
    std::mt19937 sorteio { 24600 };
    int64_t quadro = 0;
    double ppq = 0.0;
    std::vector<Enviada> enviadas;

    void tocar (bool tocando, double tempo, int64_t quadros)
    {
        for (int64_t feito = 0; feito < quadros;)
        {
            const int n = int (std::min<int64_t> (quadros - feito, 1 + sorteio() % 1024));
            Mensagem m[64];
            const int k = gerador.bloco (tocando, ppq, tempo, n, TAXA, m, 64);
            for (int i = 0; i < k; ++i)
            {
                EXPECT_GE (m[i].quadro, 0);
                EXPECT_LT (m[i].quadro, n);
                enviadas.push_back ({ quadro + m[i].quadro, m[i].bytes[0], m[i].bytes[1] | (m[i].bytes[2] << 7) });
            }
            if (tocando)
                ppq += n * tempo / 60.0 / TAXA;
            quadro += n;
            feito += n;
        }
    }
    std::vector<int64_t> tiques (int64_t desde = 0) const
    {
        std::vector<int64_t> t;
        for (const auto& e : enviadas)
            if (e.status == TIQUE && e.quadro >= desde)
                t.push_back (e.quadro);
        return t;
    }
};
} // namespace

// 24 ticks a quarter note, each at the first frame at or past its place, whatever the block sizes; start,
// stop and continue in place, with the song position of the next sixteenth.
TEST (MidiClock, SendsTicksAtTheirFramesWithStartStopAndSongPosition)
{
    for (const double tempo : { 120.0, 137.0, 300.0, 30.0 })
    {
        SCOPED_TRACE (tempo);
        Transporte t;
        t.tocar (true, tempo, int64_t (8 * 60.0 / tempo * TAXA)); // eight beats
        ASSERT_FALSE (t.enviadas.empty());
        EXPECT_EQ (t.enviadas[0].status, INICIO);
        EXPECT_EQ (t.enviadas[0].quadro, 0);
        const auto tiques = t.tiques();
        ASSERT_EQ (tiques.size(), 8u * 24u);
        const double periodo = 60.0 / tempo / 24.0 * TAXA;
        for (size_t k = 0; k < tiques.size(); ++k)
            ASSERT_EQ (tiques[k], int64_t (std::ceil (double (k) * periodo - 1e-6))) << "tick " << k;
    }

    Transporte t;
    t.tocar (true, 120.0, 145200); // 6.05 beats
    t.tocar (false, 120.0, 5000);
    const auto parada = t.enviadas.back();
    EXPECT_EQ (parada.status, PARA);
    EXPECT_EQ (parada.quadro, 145200) << "stop at the first frame stopped";
    EXPECT_EQ (t.tiques().size(), 146u);
    const size_t antes = t.enviadas.size();
    t.tocar (true, 120.0, 6000);
    ASSERT_GE (t.enviadas.size(), antes + 3);
    EXPECT_EQ (t.enviadas[antes].status, POSICAO);
    EXPECT_EQ (t.enviadas[antes].valor, 25) << "6.05 quarter notes: the next sixteenth is the 25th";
    EXPECT_EQ (t.enviadas[antes + 1].status, CONTINUA);
    const auto depois = t.tiques (150200);
    ASSERT_FALSE (depois.empty());
    EXPECT_EQ (depois[0], 150200 + 4800) << "the first tick after continuing is the sixteenth's, 0.2 beats later";

    // a jump while playing: stop, where, continue
    const size_t n = t.enviadas.size();
    t.ppq = 32.0;
    t.tocar (true, 120.0, 100);
    ASSERT_GE (t.enviadas.size(), n + 3);
    EXPECT_EQ (t.enviadas[n].status, PARA);
    EXPECT_EQ (t.enviadas[n + 1].status, POSICAO);
    EXPECT_EQ (t.enviadas[n + 1].valor, 128);
    EXPECT_EQ (t.enviadas[n + 2].status, CONTINUA);
}

// The follower against a generated clock with up to +-0.5 ms of jitter: the tempo within 0.5 BPM and the
// position within 0.25 ms of the clock's own after a beat, through tempo changes; a stop holds the position,
// and a song position with a continue goes on from there.
TEST (MidiClock, FollowsAJitteryClockThroughTempoChangesStopsAndJumps)
{
    Seguidor s;
    std::mt19937 sorteio (7);
    std::uniform_real_distribution<double> jitter (-0.0005 * TAXA, 0.0005 * TAXA);
    const uint8_t inicio = INICIO, tique = TIQUE, para = PARA, continua = CONTINUA;

    double quadro = 10000.0, ppqVerdadeiro = 0.0, somaQuadrados = 0.0;
    int medidas = 0;
    s.receber (&inicio, 1, int64_t (quadro));
    struct Trecho
    {
        double tempo;
        int batidas;
    };
    for (const Trecho& trecho : { Trecho { 120.0, 4 }, Trecho { 90.0, 4 }, Trecho { 174.0, 4 } })
    {
        SCOPED_TRACE (trecho.tempo);
        const double periodo = 60.0 / trecho.tempo / 24.0 * TAXA;
        for (int k = 0; k < trecho.batidas * 24; ++k)
        {
            s.receber (&tique, 1, int64_t (std::llround (quadro + jitter (sorteio))));
            if (k >= 24) // a beat in: check between this tick and the next
            {
                const auto e = s.instantaneo();
                EXPECT_TRUE (e.tocando);
                EXPECT_NEAR (e.tempo (TAXA), trecho.tempo, 0.5) << "tick " << k;
                const double meio = quadro + periodo / 2.0;
                const double esperado = ppqVerdadeiro + 0.5 / 24.0;
                const double erro = std::abs (e.ppq (int64_t (meio)) - esperado) * 60.0 / trecho.tempo; // seconds
                EXPECT_LT (erro, 0.0005) << "tick " << k;
                somaQuadrados += erro * erro;
                ++medidas;
            }
            quadro += periodo;
            ppqVerdadeiro += 1.0 / 24.0;
        }
    }

    EXPECT_LT (std::sqrt (somaQuadrados / medidas), 0.0002) << "the position's error, RMS: below the clock's jitter";

    // stop: the position stays at the last tick's
    s.receber (&para, 1, int64_t (quadro));
    const double parado = s.instantaneo().ppq (int64_t (quadro));
    EXPECT_NEAR (parado, ppqVerdadeiro - 1.0 / 24.0, 1e-9);
    EXPECT_FALSE (s.instantaneo().tocando);
    const double periodo = 60.0 / 174.0 / 24.0 * TAXA;
    for (int k = 0; k < 10; ++k, quadro += periodo) // a clock that keeps running while stopped
        s.receber (&tique, 1, int64_t (quadro));
    EXPECT_NEAR (s.instantaneo().ppq (int64_t (quadro + 5000)), parado, 1e-9);

    // a song position (bar 9) and a continue: the first tick after it is there
    const uint8_t posicao[3] { POSICAO, 128 & 0x7f, 128 >> 7 };
    s.receber (posicao, 3, int64_t (quadro));
    EXPECT_NEAR (s.instantaneo().ppq (int64_t (quadro)), 32.0, 1e-9);
    s.receber (&continua, 1, int64_t (quadro));
    s.receber (&tique, 1, int64_t (quadro));
    EXPECT_TRUE (s.instantaneo().tocando);
    const double meioMs = 0.0005 * 174.0 / 60.0; // half a millisecond in quarter notes
    EXPECT_NEAR (s.instantaneo().ppq (int64_t (quadro)), 32.0, meioMs);
    s.receber (&tique, 1, int64_t (quadro + periodo));
    EXPECT_NEAR (s.instantaneo().ppq (int64_t (quadro + 1.5 * periodo)), 32.0 + 1.5 / 24.0, meioMs);
}

// What one sends the other reads: the follower's position matches the sender's transport within a
// frame, the tempo within 0.01 BPM.
TEST (MidiClock, TheFollowerReadsTheGeneratorsClock)
{
    Transporte t;
    t.tocar (true, 128.0, 4 * 48000);
    Seguidor s;
    for (const auto& e : t.enviadas)
        s.receber (&e.status, 1, e.quadro);
    const auto e = s.instantaneo();
    EXPECT_NEAR (e.tempo (TAXA), 128.0, 0.01);
    const int64_t agora = t.tiques().back() + 100;
    EXPECT_NEAR (e.ppq (agora), double (agora) * 128.0 / 60.0 / TAXA, 128.0 / 60.0 / TAXA);
}
