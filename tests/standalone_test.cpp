// The Standalone's own transport and its command line (no framework).
#include "standalone/LinhaDeComando.h"
#include "standalone/Relogio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace
{
// The block-start positions of a run of `total` samples cut into blocks by `tamanho` (block index -> size).
template <typename F>
std::vector<std::pair<int64_t, double>> inicios (Relogio& r, int64_t total, double taxa, F tamanho)
{
    // Each pair is the sample where a block starts and the ppq the clock returns for that block.
    // The last size is cut to total - feito so the run ends exactly at total. A size of 0 still
    // calls bloco and records a second entry at the same sample.
    std::vector<std::pair<int64_t, double>> lidos;
    int64_t feito = 0;
    for (int i = 0; feito < total; ++i)
    {
        const int n = int (std::min<int64_t> (tamanho (i), total - feito));
        lidos.emplace_back (feito, r.bloco (n, taxa).ppq);
        feito += n;
    }
    return lidos;
}
} // namespace

// Each block's ppq must equal, as an exact double, one product over the whole sample count, with
// no tolerance. This holds for sizes from 1 to 4096 and for random ones, so the position may not
// depend on how the run is cut.
TEST (StandaloneClock, PositionsAdvanceBySamplesTimesTempoWhateverTheBlockSizes)
{
    constexpr double taxa = 44100.0, tempo = 123.4;
    constexpr int64_t total = 300000;
    // Drawn by reference in the random case; the draws include 0, so empty blocks are part of that
    // run.
    std::mt19937 aleatorio (16);
    struct Caso
    {
        const char* nome;
        std::function<int (int)> tamanho;
    };
    const Caso casos[] = {
        { "1", [] (int) { return 1; } },
        { "7", [] (int) { return 7; } },
        { "512", [] (int) { return 512; } },
        { "4096", [] (int) { return 4096; } },
        { "random 0..3000", [&] (int) { return int (aleatorio() % 3001); } },
    };
    for (const auto& caso : casos)
    {
        SCOPED_TRACE (caso.nome);
        Relogio r;
        r.definirTempo (tempo);
        r.tocar (true);
        for (const auto& [amostra, ppq] : inicios (r, total, taxa, caso.tamanho))
            ASSERT_EQ (ppq, double (amostra) * tempo / 60.0 / taxa) << "at sample " << amostra;
        // The block after the run starts where the run ended, exactly.
        EXPECT_EQ (r.bloco (64, taxa).ppq, double (total) * tempo / 60.0 / taxa);
    }

    // Round figures: 48000 samples at 120 BPM and 48 kHz are two quarter notes.
    Relogio r;
    // With no definirTempo the clock runs at 120 BPM: 48000 samples at 48 kHz are one second,
    // which is two beats, so the next block starts at ppq 2.0.
    r.tocar (true);
    r.bloco (48000, 48000.0);
    EXPECT_EQ (r.bloco (1, 48000.0).ppq, 2.0);
}

TEST (StandaloneClock, StoppedItStaysRestartedItGoesOnBackToBarOneItStartsAgain)
{
    Relogio r;
    auto p = r.bloco (4800, 48000.0); // stopped at launch: nothing moves
    EXPECT_FALSE (p.tocando);
    EXPECT_EQ (r.bloco (4800, 48000.0).ppq, 0.0);

    r.tocar (true);
    // The reported ppq is where the block starts: the first block after tocar(true) reads 0.0. Its
    // 24000 samples at 120 BPM and 48 kHz are half a second, one quarter, so the next block starts
    // at 1.0.
    p = r.bloco (24000, 48000.0);
    EXPECT_TRUE (p.tocando);
    EXPECT_EQ (p.ppq, 0.0);
    EXPECT_EQ (r.bloco (24000, 48000.0).ppq, 1.0);

    r.tocar (false); // stop: the position stays where it was
    // Two playing blocks of one quarter each left the clock at 2.0; stopped blocks report tocando
    // false and stay there.
    p = r.bloco (24000, 48000.0);
    EXPECT_FALSE (p.tocando);
    EXPECT_EQ (p.ppq, 2.0);
    EXPECT_EQ (r.bloco (24000, 48000.0).ppq, 2.0);

    r.alternar(); // play again: on from there
    // alternar turns the stopped clock back on: this block starts at 2.0 and the next at 3.0.
    EXPECT_TRUE (r.bloco (24000, 48000.0).tocando);
    EXPECT_EQ (r.bloco (24000, 48000.0).ppq, 3.0);

    r.voltarAoInicio(); // while playing: bar 1 at the next block, and on from it
    p = r.bloco (24000, 48000.0);
    EXPECT_TRUE (p.tocando);
    EXPECT_EQ (p.ppq, 0.0);
    EXPECT_EQ (p.amostras, 0);
    EXPECT_EQ (r.bloco (24000, 48000.0).ppq, 1.0);
    // ppq() gives 1.0, the start of the last block returned, not the 2.0 where that block ended.
    EXPECT_EQ (r.ppq(), 1.0);
    EXPECT_TRUE (r.tocando());
}

TEST (StandaloneClock, ATempoChangeMidSongGoesOnFromWhereTheSongIs)
{
    Relogio r;
    r.tocar (true);
    r.bloco (48000, 48000.0); // 2 quarter notes at 120
    r.definirTempo (60.0);
    // The block after the change starts at the 2.0 reached at 120 BPM. Its 48000 samples at 60 BPM
    // are one quarter, so the next block starts at 3.0.
    auto p = r.bloco (48000, 48000.0);
    EXPECT_EQ (p.ppq, 2.0); // no jump at the change
    EXPECT_EQ (p.tempo, 60.0);
    EXPECT_EQ (r.bloco (1000, 48000.0).ppq, 3.0); // then at 60 BPM

    // A new sample rate (another device) goes on from the same place at the same tempo.
    p = r.bloco (44100, 44100.0);
    // The 1000-sample block at 48 kHz and 60 BPM added 1000/48000 of a quarter. Then 44100 samples
    // at 44.1 kHz are one second, one more quarter at 60 BPM. These checks allow 1e-12.
    EXPECT_NEAR (p.ppq, 3.0 + 1000.0 / 48000.0, 1e-12);
    EXPECT_NEAR (r.bloco (1, 44100.0).ppq, 4.0 + 1000.0 / 48000.0, 1e-12);
}

// Requests below 30 or above 300 are clamped, negatives included. NaN and infinity are ignored, so
// tempoPedido keeps the last valid request, 90.
TEST (StandaloneClock, TempoIsKeptFrom30To300)
{
    struct Caso
    {
        double pedido, tempo;
    };
    for (const auto c : { Caso { 20.0, 30.0 }, Caso { 30.0, 30.0 }, Caso { 97.5, 97.5 }, Caso { 300.0, 300.0 },
                          Caso { 1000.0, 300.0 }, Caso { -5.0, 30.0 } })
    {
        Relogio r;
        r.definirTempo (c.pedido);
        EXPECT_EQ (r.bloco (16, 48000.0).tempo, c.tempo) << c.pedido;
    }
    Relogio r;
    r.definirTempo (90.0);
    r.definirTempo (std::nan (""));
    r.definirTempo (INFINITY);
    EXPECT_EQ (r.tempoPedido(), 90.0);
}

// blocoJack reads the position from JACK's bar, beat and tick when temBbt is set, and from the
// frame at our own tempo when it is not. JACK's rolling flag sets both tocando and tocarPedido.
TEST (StandaloneClock, JackPositionsFromBarBeatTickOrFromTheFrame)
{
    struct Caso
    {
        const char* nome;
        PosicaoJack jack;
        double ppq, tempo;
    };
    // Bar 3, beat 2 (both counted from 1) in 4/4 is 8 + 1 quarters, and the 960 ticks add the last
    // half, giving 9.5 at JACK's 140 BPM.
    PosicaoJack bbt44;
    bbt44.temBbt = true;
    bbt44.compasso = 3;
    bbt44.batida = 2;
    bbt44.tique = 960;
    bbt44.bpm = 140.0;
    // One whole 6/8 bar is six eighths, which the ppq counts as 3.0 quarters.
    PosicaoJack bbt68 = bbt44;
    bbt68.compasso = 2;
    bbt68.batida = 1;
    bbt68.tique = 0;
    bbt68.batidasPorCompasso = 6.0f;
    bbt68.tipoBatida = 8.0f;
    // Without BBT, frame 96000 at 48 kHz is two seconds, and at our 90 BPM that is 1.5 × 2 = 3.0
    // quarters.
    PosicaoJack quadro;
    quadro.quadro = 96000;
    // Beat type 0, 0 ticks per beat and a NaN tempo: the expected 9.0 is bar 3 beat 2 counted in
    // quarters with no tick part, and the tempo falls back to ours, 90.
    PosicaoJack absurdo = bbt44;
    absurdo.tipoBatida = 0.0f;
    absurdo.tiquesPorBatida = 0.0;
    absurdo.bpm = std::nan ("");
    const Caso casos[] = {
        { "bar 3, beat 2 and a half, 4/4", bbt44, 9.5, 140.0 },
        { "bar 2 of 6/8: six eighths in", bbt68, 3.0, 140.0 },
        { "frame only: 2 s at our 90 BPM", quadro, 3.0, 90.0 },
        { "no beat type, no ticks, no tempo", absurdo, 9.0, 90.0 },
    };
    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nome);
        for (const bool rodando : { false, true })
        {
            Relogio r;
            r.definirTempo (90.0);
            auto jack = c.jack;
            jack.rodando = rodando;
            const auto p = r.blocoJack (jack, 480, 48000.0);
            EXPECT_EQ (p.tocando, rodando);
            EXPECT_DOUBLE_EQ (p.ppq, c.ppq);
            EXPECT_EQ (p.tempo, c.tempo);
            EXPECT_EQ (r.tocarPedido(), rodando);

            // Following stops: our own transport goes on from where JACK's block ended, at our tempo.
            const auto depois = r.bloco (480, 48000.0);
            EXPECT_EQ (depois.tocando, rodando);
            // The JACK block's 480 samples are spanned at JACK's tempo, c.tempo. For the rolling
            // 4/4 case that is 9.5 + 480 × 140 / 60 / 48000 ≈ 9.5233. A stopped block stays at
            // c.ppq, and the own block then reports our 90 BPM.
            EXPECT_NEAR (depois.ppq, rodando ? c.ppq + 480.0 * c.tempo / 60.0 / 48000.0 : c.ppq, 1e-12);
            EXPECT_EQ (depois.tempo, 90.0);
        }
    }
}

TEST (StandaloneClock, BarAndBeatAsShown)
{
    struct Caso
    {
        double ppq;
        const char* texto;
    };
    // The bar is floor(ppq / 4) + 1, and the beat is the whole quarters into that bar plus 1. For
    // example, 130.5 is 32 bars (128) and 2.5 quarters, so it shows 33.3. Negative ppq and NaN
    // show 1.1.
    for (const auto c : { Caso { 0.0, "1.1" }, Caso { 0.999, "1.1" }, Caso { 1.0, "1.2" }, Caso { 3.99, "1.4" },
                          Caso { 4.0, "2.1" }, Caso { 130.5, "33.3" }, Caso { -2.0, "1.1" }, Caso { NAN, "1.1" } })
        EXPECT_EQ (compassoBatida (c.ppq), c.texto) << c.ppq;
}

TEST (StandaloneCommandLine, OptionsAndErrors)
{
    struct Caso
    {
        std::vector<std::string> args;
        bool tocar, semAbertura, seguirJack, ajuda, versao;
        std::optional<double> tempo;
        bool erro;
    };
    // Tempo is taken as the next argument or after '=', from 30 to 300 inclusive. A missing or
    // empty value, 29.9, 301, trailing text, words and nan are errors. Unknown options, near
    // misses such as --plays, and bare words are errors too.
    const Caso casos[] = {
        { {}, false, false, false, false, false, {}, false },
        { { "--play" }, true, false, false, false, false, {}, false },
        { { "--play", "--tempo", "90", "--no-intro" }, true, true, false, false, false, 90.0, false },
        { { "--tempo=132.5", "--follow-jack" }, false, false, true, false, false, 132.5, false },
        { { "--tempo", "30" }, false, false, false, false, false, 30.0, false },
        { { "--tempo", "300" }, false, false, false, false, false, 300.0, false },
        { { "--help" }, false, false, false, true, false, {}, false },
        { { "-h" }, false, false, false, true, false, {}, false },
        { { "--version" }, false, false, false, false, true, {}, false },
        { { "--tempo" }, false, false, false, false, false, {}, true },
        { { "--tempo", "29.9" }, false, false, false, false, false, {}, true },
        { { "--tempo", "301" }, false, false, false, false, false, {}, true },
        { { "--tempo", "fast" }, false, false, false, false, false, {}, true },
        { { "--tempo", "120bpm" }, false, false, false, false, false, {}, true },
        { { "--tempo=" }, false, false, false, false, false, {}, true },
        { { "--tempo", "nan" }, false, false, false, false, false, {}, true },
        { { "--plays" }, false, false, false, false, false, {}, true },
        { { "play" }, false, false, false, false, false, {}, true },
        { { "--play", "--bogus", "--help" }, true, false, false, false, false, {}, true },
    };
    for (const auto& c : casos)
    {
        std::string linha;
        for (const auto& a : c.args)
            linha += a + " ";
        SCOPED_TRACE (linha);
        const auto o = lerOpcoes (c.args);
        EXPECT_EQ (! o.erro.empty(), c.erro) << o.erro;
        // For error rows only the presence of a message is checked; their flag columns are not
        // compared.
        if (c.erro)
            continue;
        EXPECT_EQ (o.tocar, c.tocar);
        EXPECT_EQ (o.semAbertura, c.semAbertura);
        EXPECT_EQ (o.seguirJack, c.seguirJack);
        EXPECT_EQ (o.ajuda, c.ajuda);
        EXPECT_EQ (o.versao, c.versao);
        EXPECT_EQ (o.tempo, c.tempo);
    }
    // The message names the option that was not known.
    EXPECT_NE (lerOpcoes ({ "--bogus" }).erro.find ("--bogus"), std::string::npos);
    // The help text has to mention each of these nine options.
    for (const char* opcao : { "--play", "--tempo", "--no-intro", "--follow-jack", "--clock-out", "--clock-in", "--link", "--help", "--version" })
        EXPECT_NE (textoAjuda().find (opcao), std::string::npos) << opcao;

    // MIDI clock: out with any source, in instead of JACK's transport
    const auto relogio = lerOpcoes ({ "--clock-out", "--clock-in" });
    EXPECT_TRUE (relogio.erro.empty());
    EXPECT_TRUE (relogio.relogioSai && relogio.relogioEntra);
    // --clock-out combines with --follow-jack. --clock-in, --follow-jack and --link each exclude
    // the other two: every pair of them is rejected.
    EXPECT_TRUE (lerOpcoes ({ "--follow-jack", "--clock-out" }).erro.empty());
    EXPECT_FALSE (lerOpcoes ({ "--follow-jack", "--clock-in" }).erro.empty()) << "one transport source at a time";
    EXPECT_TRUE (lerOpcoes ({ "--link" }).link);
    EXPECT_FALSE (lerOpcoes ({ "--link", "--clock-in" }).erro.empty());
    EXPECT_FALSE (lerOpcoes ({ "--link", "--follow-jack" }).erro.empty());
}
