/*
 * Checks the MIDI file writer by reading its bytes back with the small parser `ler`, which turns a
 * Standard MIDI File into its format, division and per-track events with absolute ticks. The tests
 * cover key-signature accidentals for each tonic, the sample-to-tick conversion over 32 bars, and
 * the full layout of a written song: a conductor track with tempo, time signature, key, section
 * markers and one chord text per bar, followed by five part tracks. They also check that long
 * deltas become variable-length quantities and that `gravarArquivo` either replaces the target
 * whole or fails with a message.
 */
#include "midi/ArquivoMidi.h"
#include "midi/Partitura.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

using quibador::ArquivoMidi;
using quibador::Partitura;

namespace
{
// A small reader of what the writer makes (the scripts' checks read it with Debian's midicsv as well).
struct EventoLido
{
    int64_t tick;
    int tipo; // status byte, or 0xFF00 | meta type
    std::vector<uint8_t> dados;
};

struct Lido
{
    int formato = -1, divisao = -1;
    std::vector<std::vector<EventoLido>> faixas;
};

// Parses the header, then each track chunk in turn. Every event must carry its own status byte,
// since running status is not handled. Meta events are sized by their length field; program
// changes (0xCn) take one data byte and every other status takes two.
Lido ler (const std::vector<uint8_t>& b)
{
    Lido r;
    size_t i = 0;
    // Big-endian reads that advance `i`, as the file format stores multi-byte integers high byte
    // first.
    const auto u32 = [&] { const uint32_t v = uint32_t (b[i]) << 24 | uint32_t (b[i + 1]) << 16 | uint32_t (b[i + 2]) << 8 | b[i + 3]; i += 4; return v; };
    const auto u16 = [&] { const int v = b[i] << 8 | b[i + 1]; i += 2; return v; };
    // Seven bits per byte, with the high bit set on every byte but the last; for example 0x81 0x00
    // gives 1 << 7 | 0 = 128.
    const auto vlq = [&] { uint32_t v = 0; uint8_t c; do { c = b[i++]; v = v << 7 | (c & 0x7F); } while (c & 0x80); return v; };
    EXPECT_EQ (std::string (b.begin(), b.begin() + 4), "MThd");
    i = 4;
    // The header chunk's length is always 6: format, track count and division, 16 bits each.
    EXPECT_EQ (u32(), 6u);
    r.formato = u16();
    const int n = u16();
    r.divisao = u16();
    for (int t = 0; t < n; ++t)
    {
        EXPECT_EQ (std::string (b.begin() + long (i), b.begin() + long (i) + 4), "MTrk");
        i += 4;
        // The chunk length marks where this track's events stop, so the loop reads exactly its
        // bytes.
        const size_t fim = i + u32();
        std::vector<EventoLido> eventos;
        int64_t tick = 0;
        while (i < fim)
        {
            // Deltas are summed so that each event holds its absolute tick, which is what the
            // tests compare.
            tick += vlq();
            const uint8_t s = b[i++];
            if (s == 0xFF)
            {
                const int tipo = b[i++];
                const auto tamanho = vlq();
                // Folding the meta type into 0xFF00 lets one integer tell metas from channel
                // statuses; tempo becomes 0xFF51, for example.
                eventos.push_back ({ tick, 0xFF00 | tipo, { b.begin() + long (i), b.begin() + long (i + tamanho) } });
                i += tamanho;
            }
            else
            {
                const int tamanho = (s & 0xF0) == 0xC0 ? 1 : 2;
                eventos.push_back ({ tick, s, { b.begin() + long (i), b.begin() + long (i) + tamanho } });
                i += size_t (tamanho);
            }
        }
        r.faixas.push_back (eventos);
    }
    // Every byte must be consumed by the chunks, with nothing left after the last track.
    EXPECT_EQ (i, b.size());
    return r;
}

std::string texto (const EventoLido& e) { return { e.dados.begin(), e.dados.end() }; }
} // namespace

TEST (MidiFile, KeySignatureOfEveryMajorAndMinorKey)
{
    struct Caso
    {
        int tom;
        bool menor;
        int acidentes;
    };
    // Tonic pitch class (0 = C), minor flag, and the expected signature with sharps positive and
    // flats negative; 7 major gives 1 and 0 minor gives -3.
    const Caso casos[] = {
        { 0, false, 0 },
        { 7, false, 1 },
        { 2, false, 2 },
        { 9, false, 3 },
        { 4, false, 4 },
        { 11, false, 5 },
        { 6, false, 6 },
        { 5, false, -1 },
        { 10, false, -2 },
        { 3, false, -3 },
        { 8, false, -4 },
        { 1, false, -5 },
        { 9, true, 0 },
        { 4, true, 1 },
        { 2, true, -1 },
        { 0, true, -3 },
        { 3, true, 6 },
        { 1, true, 4 },
        { 5, true, -4 },
        { 11, true, 2 },
    };
    for (const auto& c : casos)
        EXPECT_EQ (ArquivoMidi::acidentes (c.tom, c.menor), c.acidentes) << c.tom << (c.menor ? " minor" : " major");
}

// The first sample at or after each sixteenth (where the engine starts its notes) is that sixteenth's tick,
// over 32 bars, at every rate and tempo the checks use.
TEST (MidiFile, SampleOfEachSixteenthIsItsTickWithoutDrift)
{
    for (const double taxa : { 44100.0, 48000.0, 96000.0 })
        for (const double bpm : { 61.0, 120.0, 173.0 })
            for (int64_t n = 0; n <= 32 * 16; ++n)
            {
                // Sixteenth n lies at n / 4 quarters, each lasting 60 / bpm seconds; ceil picks
                // the first sample at or after it. The 1e-6 keeps an exact product from rounding
                // up: at 120 BPM and 48 kHz, n = 1 is 6000.0 and stays sample 6000.
                const auto amostra = int64_t (std::ceil (double (n) * 0.25 * 60.0 / bpm * taxa - 1e-6));
                // 960 ticks per quarter makes 240 per sixteenth, so sample 6000 above must map to
                // tick 240.
                ASSERT_EQ (ArquivoMidi::tickDaAmostra (amostra, bpm, taxa), n * 240) << taxa << " Hz " << bpm << " BPM n " << n;
            }
}

TEST (MidiFile, ConductorAndPartTracksAsWritten)
{
    Partitura partitura (173.0, 44100.0);
    // A bass note across a bar line, a melody note repeated at once, a pad note never ended.
    const auto amostra = [] (double seminimas) { return int64_t (std::ceil (seminimas * 60.0 / 173.0 * 44100.0)); };
    using quibador::EventoNota;
    const auto liga = [] (quibador::Parte parte, int voz, int nota) { return EventoNota { 0, parte, uint8_t (voz), uint8_t (nota), 90, true }; };
    const auto desliga = [] (quibador::Parte parte, int voz, int nota) { return EventoNota { 0, parte, uint8_t (voz), uint8_t (nota), 0, false }; };
    // 3.5 and 4.25 quarters at 960 ticks each give ticks 3360 and 4080, the bass pair checked
    // below.
    partitura.nota (liga (quibador::PARTE_BAIXO, 0, 45), amostra (3.5));
    partitura.nota (desliga (quibador::PARTE_BAIXO, 0, 45), amostra (4.25));
    partitura.nota (liga (quibador::PARTE_MELODIA, 0, 72), amostra (1.0));
    // A second note-on of a sounding pitch; the expected output ends the first at 1440 before
    // starting the second.
    partitura.nota (liga (quibador::PARTE_MELODIA, 0, 72), amostra (1.5));
    partitura.nota (desliga (quibador::PARTE_MELODIA, 0, 72), amostra (2.0));
    // Two pad voices hand the same pitch over at one tick: voice 0 starts 57 where voice 1 ends it.
    partitura.nota (liga (quibador::PARTE_PAD, 1, 57), 0);
    // Voice 0's start comes before voice 1's end at the same sample, yet the expected track writes
    // the off before the on at 1920. The still-sounding note is closed at the song's end.
    partitura.nota (liga (quibador::PARTE_PAD, 0, 57), amostra (2.0));
    partitura.nota (desliga (quibador::PARTE_PAD, 1, 57), amostra (2.0));
    partitura.nota (liga (quibador::PARTE_CHIMBAL, 0, 46), amostra (0.5));
    partitura.nota (liga (quibador::PARTE_BUMBO, 0, 36), amostra (0.5));
    partitura.nota (desliga (quibador::PARTE_BUMBO, 0, 36), amostra (0.75));
    // The repeated melody note counts as two notes.
    EXPECT_EQ (partitura.notas (Partitura::FAIXA_MELODIA), 2);

    // A minor ("Menor": minor third), "Neon Noir", the 32-bar song: INTRO VERSO REFRÃO PONTE REFRÃO FINAL.
    const auto arquivo = partitura.arquivo (32, 9.0f / 11.0f, 0.0f, 0.0f, 1.0f);
    const auto lido = ler (arquivo.bytes());
    EXPECT_EQ (lido.formato, 1);
    EXPECT_EQ (lido.divisao, 960);
    ASSERT_EQ (lido.faixas.size(), 6u);

    const auto& conducao = lido.faixas[0];
    std::vector<std::pair<int64_t, std::string>> marcadores, acordes;
    for (const auto& e : conducao)
    {
        if (e.tipo == 0xFF51)
        {
            EXPECT_EQ (e.dados, (std::vector<uint8_t> { 0x05, 0x4A, 0xC5 })); // 60e6 / 173 = 346821 µs
        }
        if (e.tipo == 0xFF58)
        {
            // Four beats over a quarter (2 is the power of two), 24 MIDI clocks per click, and 8
            // thirty-seconds per quarter.
            EXPECT_EQ (e.dados, (std::vector<uint8_t> { 4, 2, 24, 8 }));
        }
        if (e.tipo == 0xFF59)
        {
            // No sharps or flats, with the second byte 1 marking minor.
            EXPECT_EQ (e.dados, (std::vector<uint8_t> { 0, 1 }));
        }
        if (e.tipo == 0xFF06)
            marcadores.push_back ({ e.tick, texto (e) });
        if (e.tipo == 0xFF01)
            acordes.push_back ({ e.tick, texto (e) });
    }
    // One bar is 4 × 960 = 3840 ticks, so each section starts at its bar number times 3840.
    const std::vector<std::pair<int64_t, std::string>> esperados {
        { 0, "INTRO" }, { 4 * 3840, "VERSO" }, { 12 * 3840, u8"REFRÃO" }, { 20 * 3840, "PONTE" }, { 24 * 3840, u8"REFRÃO FINAL" }
    };
    EXPECT_EQ (marcadores, esperados);
    ASSERT_EQ (acordes.size(), 32u);
    const char* const nomes[] = { "Am", "F", "C", "G" };
    for (size_t b = 0; b < 32; ++b)
        EXPECT_EQ (acordes[b], std::make_pair (int64_t (b) * 3840, std::string (nomes[b % 4])));
    EXPECT_EQ (conducao.back().tipo, 0xFF2F);
    EXPECT_EQ (conducao.back().tick, 32 * 3840);

    // Part tracks: name, program, notes on their channel at their ticks; everything ends at bar 32.
    const auto notasDe = [&] (size_t faixa) {
        std::vector<std::tuple<int64_t, int, int, int>> r; // tick, status, note, velocity
        for (const auto& e : lido.faixas[faixa])
            if (e.tipo < 0xF0 && (e.tipo & 0xE0) == 0x80)
                r.push_back ({ e.tick, e.tipo, e.dados[0], e.dados[1] });
        return r;
    };
    for (size_t p = 0; p < 5; ++p)
    {
        EXPECT_EQ (lido.faixas[p + 1].front().tipo, 0xFF03);
        EXPECT_EQ (texto (lido.faixas[p + 1].front()), Partitura::NOMES[p]);
        EXPECT_EQ (lido.faixas[p + 1].back().tipo, 0xFF2F);
        EXPECT_EQ (lido.faixas[p + 1].back().tick, 32 * 3840);
    }
    using Notas = std::vector<std::tuple<int64_t, int, int, int>>;
    // Track 2 is on channel 1 (0x91 and 0x81), and note-offs carry velocity 64.
    EXPECT_EQ (notasDe (2), (Notas { { 3360, 0x91, 45, 90 }, { 4080, 0x81, 45, 64 } }));
    EXPECT_EQ (notasDe (4), (Notas { { 960, 0x93, 72, 90 }, { 1440, 0x83, 72, 64 }, { 1440, 0x93, 72, 90 }, { 1920, 0x83, 72, 64 } }));
    EXPECT_EQ (notasDe (5), (Notas { { 0, 0x94, 57, 90 }, { 1920, 0x84, 57, 64 }, { 1920, 0x94, 57, 90 }, { 32 * 3840, 0x84, 57, 64 } }));
    // The drums on channel 10, the hi-hat left ringing to the end.
    EXPECT_EQ (notasDe (1), (Notas { { 480, 0x99, 46, 90 }, { 480, 0x99, 36, 90 }, { 720, 0x89, 36, 64 }, { 32 * 3840, 0x89, 46, 64 } }));
    // Index 1 is the event right after the track name.
    EXPECT_EQ (lido.faixas[2][1].tipo, 0xC1); // program change of the bass
    EXPECT_EQ (lido.faixas[2][1].dados[0], 38);

    // The loop has no sections.
    const auto loop = ler (partitura.arquivo (4, 0.0f, 0.0f, 0.0f, 0.0f).bytes());
    EXPECT_GT (loop.faixas[0].size(), 4u);
    for (const auto& e : loop.faixas[0])
        EXPECT_NE (e.tipo, 0xFF06);
}

TEST (MidiFile, LongDeltasAreVariableLengthQuantities)
{
    ArquivoMidi arquivo;
    // 0x0FFFFFFF is the largest value four VLQ bytes can hold, so the first delta takes four bytes
    // and the note-off's delta of 128 takes two.
    arquivo.faixas.push_back ({ "X", 1, -1, { { 0x0FFFFFFF, 0x0FFFFFFF + 128, 60, 100 } } });
    const auto lido = ler (arquivo.bytes());
    ASSERT_EQ (lido.faixas.size(), 2u);
    const auto& notas = lido.faixas[1];
    // The reader sees the name, the note-on, the note-off and the end of track.
    ASSERT_EQ (notas.size(), 4u); // name, on, off, end
    EXPECT_EQ (notas[1].tick, 0x0FFFFFFF);
    EXPECT_EQ (notas[2].tick, 0x0FFFFFFF + 128);
}

TEST (MidiFile, WrittenAtomicallyOrNotAtAll)
{
    // The process id keeps concurrent runs from sharing a directory.
    const auto pasta = std::filesystem::temp_directory_path() / ("quibador-midi-" + std::to_string (getpid()));
    std::filesystem::create_directories (pasta);
    const std::vector<uint8_t> dados (10000, 0x42);
    std::string erro;

    const auto destino = (pasta / "a.mid").string();
    // The target already exists, so success means its old contents are replaced entirely.
    std::ofstream (destino) << "old contents";
    ASSERT_TRUE (quibador::gravarArquivo (dados, destino, erro)) << erro;
    std::ifstream entrada (destino, std::ios::binary);
    EXPECT_EQ (std::vector<uint8_t> (std::istreambuf_iterator<char> (entrada), {}), dados);
    // A new file's usual permissions (the umask applies), not a temporary file's private ones.
    const mode_t mascara = umask (022);
    umask (mascara);
    struct stat info = {};
    ASSERT_EQ (stat (destino.c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777u, 0666u & ~mascara);

    struct Caso
    {
        std::string caminho, mensagem;
    };
    // A missing parent directory, a directory and a device node each have to fail with their own
    // message.
    const Caso casos[] = {
        { (pasta / "no" / "such" / "b.mid").string(), "cannot write" },
        { pasta.string(), "not a regular file" },
        { "/dev/null", "not a regular file" },
    };
    for (const auto& c : casos)
    {
        erro.clear();
        EXPECT_FALSE (quibador::gravarArquivo (dados, c.caminho, erro)) << c.caminho;
        EXPECT_NE (erro.find (c.mensagem), std::string::npos) << erro;
    }
    size_t arquivos = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator (pasta))
        ++arquivos;
    // After the failures, only the written file remains in the directory.
    EXPECT_EQ (arquivos, 1u); // a.mid, no temporary file
    std::filesystem::remove_all (pasta);
}
