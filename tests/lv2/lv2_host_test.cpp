// The built LV2 bundle in a host of our own that behaves like real LV2 hosts: time:Position only when
// the transport starts, stops, jumps or changes tempo. Bars, chords and sections must follow.
#include "HospedeLv2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr double TAXA = 48000.0;

float rms (const std::vector<float>& x, double de, double ate)
{
    const auto a = size_t (de * TAXA), b = std::min (x.size(), size_t (ate * TAXA));
    double soma = 0.0;
    for (size_t i = a; i < b; ++i)
        soma += double (x[i]) * x[i];
    return b > a ? float (std::sqrt (soma / double (b - a))) : 0.0f;
}

// The strongest period between 40 and 70 Hz, by normalised autocorrelation, as a frequency.
double frequencia (const std::vector<float>& x, double de, double duracao)
{
    const auto a = size_t (de * TAXA), n = size_t (duracao * TAXA);
    double melhor = -1.0;
    int melhorAtraso = 0;
    for (int atraso = int (TAXA / 70); atraso <= int (TAXA / 40); ++atraso)
    {
        double soma = 0, e1 = 0, e2 = 0;
        for (size_t i = a; i < a + n; ++i)
        {
            soma += double (x[i]) * x[i + size_t (atraso)];
            e1 += double (x[i]) * x[i];
            e2 += double (x[i + size_t (atraso)]) * x[i + size_t (atraso)];
        }
        const double r = soma / std::sqrt (e1 * e2 + 1e-30);
        if (r > melhor)
        {
            melhor = r;
            melhorAtraso = atraso;
        }
    }
    return TAXA / melhorAtraso;
}

// The bass doubles its note with a square an octave below: the waveform repeats at half the note.
double hz (int nota) { return 0.5 * 440.0 * std::pow (2.0, (nota - 69) / 12.0); }

class Lv2Host : public testing::Test
{
protected:
    HospedeLv2 host { QUIBADOR_LV2_BUNDLE, QUIBADOR_LV2URI, TAXA, 512 };

    void SetUp() override { ASSERT_TRUE (host.carregado()) << host.erro(); }

    // Only one group sounds, dry, with no tape hiss.
    void soh (const char* grupo)
    {
        for (const char* id : { "bateria", "baixo", "arpejo", "melodia", "pad", "espaco", "eco", "vhs", "glitch" })
            host.parametro (id, 0.0f);
        host.parametro (grupo, 1.0f);
    }
};
} // namespace

TEST_F (Lv2Host, SectionsFollowATransportSentOnlyOnChanges)
{
    soh ("bateria");
    host.parametro ("arranjo", 1.0f); // the 32-bar song: INTRO has no drums, VERSO has
    host.posicao (true, 0.0, 120.0);
    host.rodarSegundos (14.0); // bars 0..6, one position message at the start
    EXPECT_LT (rms (host.esquerda, 1.0, 7.9), 1e-4f) << "INTRO";
    EXPECT_GT (rms (host.esquerda, 8.1, 13.9), 0.05f) << "VERSO: the song went on without new positions";

    // a jump to bar 20 (PONTE, no drums), then a stop, then a start at bar 24 (REFRÃO FINAL)
    auto inicio = double (host.esquerda.size()) / TAXA;
    host.posicao (true, 80.0, 120.0);
    host.rodarSegundos (4.0);
    EXPECT_LT (rms (host.esquerda, inicio + 0.5, inicio + 3.9), 1e-3f) << "PONTE after the jump";
    inicio = double (host.esquerda.size()) / TAXA;
    host.posicao (false, 88.0, 120.0);
    host.rodarSegundos (3.0);
    EXPECT_LT (rms (host.esquerda, inicio + 1.0, inicio + 2.9), 1e-3f) << "stopped";
    inicio = double (host.esquerda.size()) / TAXA;
    host.posicao (true, 96.0, 120.0);
    host.rodarSegundos (3.0);
    EXPECT_GT (rms (host.esquerda, inicio + 0.1, inicio + 2.9), 0.05f) << "REFRÃO FINAL after the restart";
}

TEST_F (Lv2Host, ChordsFollowTheBarsAndTheTempo)
{
    soh ("baixo");
    host.parametro ("ritmoBaixo", 0.75f); // "Gótico": long notes on the beats of the bar
    host.parametro ("brilho", 0.2f);
    host.posicao (true, 0.0, 120.0);
    host.rodarSegundos (8.0);
    // "Neon Noir" in A minor: A, F, C, G in the bass register
    const int raizes[4] = { 45, 41, 48, 43 };
    for (int compasso = 0; compasso < 4; ++compasso)
        EXPECT_NEAR (frequencia (host.esquerda, compasso * 2.0 + 0.05, 0.25), hz (raizes[compasso]), hz (raizes[compasso]) * 0.03)
            << "bar " << compasso;

    // a new tempo: 60 BPM, from bar 1, with one message
    const auto inicio = double (host.esquerda.size()) / TAXA;
    host.posicao (true, 4.0, 60.0);
    host.rodarSegundos (8.5);
    EXPECT_NEAR (frequencia (host.esquerda, inicio + 0.05, 0.25), hz (41), hz (41) * 0.03) << "bar 1 at 60 BPM";
    EXPECT_NEAR (frequencia (host.esquerda, inicio + 4.05, 0.25), hz (48), hz (48) * 0.03) << "bar 2 starts 4 s later";
}

TEST_F (Lv2Host, KeyboardNotesPlayWithTheTransportStopped)
{
    soh ("melodia");
    host.rodarSegundos (1.0);
    EXPECT_EQ (rms (host.esquerda, 0.0, 1.0), 0.0f);
    host.nota (100, 69, 100);
    host.rodarSegundos (1.0);
    host.nota (0, 69, 0);
    host.rodarSegundos (1.5);
    EXPECT_GT (rms (host.esquerda, 1.1, 1.9), 0.02f);
    EXPECT_LT (rms (host.esquerda, 3.0, 3.5), 1e-3f) << "released by the note-off";
}

namespace
{
// A saved state as the framework's LV2 wrapper stores it: its XML block (magic number, text length, text)
// in the framework's own base64 ("length.characters", six bits per character, lowest bits first).
std::string estadoDoFramework (const std::string& xml)
{
    std::string bloco;
    const auto palavra = [&bloco] (uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bloco.push_back (char ((v >> (8 * i)) & 0xff));
    };
    palavra (0x21324356);
    palavra (uint32_t (xml.size()));
    bloco += xml;
    bloco.push_back ('\0');
    static const char tabela[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string texto = std::to_string (bloco.size()) + ".";
    const size_t bits = bloco.size() * 8;
    for (size_t i = 0; i * 6 < bits; ++i)
    {
        int v = 0;
        for (size_t j = 0; j < 6; ++j)
        {
            const size_t b = i * 6 + j;
            if (b < bits && ((uint8_t (bloco[b / 8]) >> (b % 8)) & 1) != 0)
                v |= 1 << j;
        }
        texto += tabela[v];
    }
    return texto;
}
} // namespace

// Live MIDI out through the LV2 atom output: nothing by default; switched on by a restored state, every
// part on its channel while the transport runs, each note-on ended by its note-off by the stop.
TEST_F (Lv2Host, MidiOutLeavesThroughTheAtomOutputWhenSwitchedOn)
{
    host.posicao (true, 0.0, 120.0);
    host.rodarSegundos (2.0);
    EXPECT_TRUE (host.midiSaida.empty()) << "off by default";

    ASSERT_TRUE (host.restaurar (std::string (QUIBADOR_LV2URI) + ":StateString",
                                 estadoDoFramework ("<state saidaMidi=\"1\"/>")));
    host.nota (30, 64, 100); // a played key goes out on the melody's channel, never echoed
    host.rodarSegundos (4.0);
    host.posicao (false, 12.0, 120.0);
    host.rodar();

    EXPECT_EQ (host.foraDoBloco, 0);
    bool soando[16][128] {};
    int ligadas[17] {};
    int erros = 0;
    for (const auto& m : host.midiSaida)
    {
        const int tipo = m.bytes[0] & 0xf0, canal = (m.bytes[0] & 0x0f) + 1;
        const bool liga = tipo == 0x90 && m.bytes[2] > 0;
        if (tipo != 0x80 && tipo != 0x90)
        {
            ++erros;
            continue;
        }
        bool& s = soando[canal - 1][m.bytes[1] & 0x7f];
        erros += s == liga ? 1 : 0;
        s = liga;
        ligadas[canal] += liga ? 1 : 0;
    }
    EXPECT_EQ (erros, 0) << "a second note-on, or a note-off without its on";
    for (const int canal : { 10, 2, 3, 4, 5 })
        EXPECT_GT (ligadas[canal], 0) << "channel " << canal;
    EXPECT_EQ (ligadas[1], 0) << "the input is not echoed";
    int restantes = 0;
    for (const auto& c : soando)
        for (const bool s : c)
            restantes += s ? 1 : 0;
    EXPECT_EQ (restantes, 0) << "the stop ends every note";
}

TEST_F (Lv2Host, ARecordedTakeTellsTheHostThatTheStateChanged)
{
    // Blocks in real time for a while (the notice leaves the plug-in from its message thread).
    const auto rodarPor = [this] (double segundos) {
        const auto ate = std::chrono::steady_clock::now() + std::chrono::duration<double> (segundos);
        while (host.estadoMudou == 0 && std::chrono::steady_clock::now() < ate)
        {
            host.rodar();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    };
    ASSERT_TRUE (host.restaurar (std::string (QUIBADOR_LV2URI) + ":StateString", estadoDoFramework ("<state gravar=\"1\"/>")));
    host.posicao (true, 0.0, 120.0);
    rodarPor (1.0);
    EXPECT_EQ (host.estadoMudou, 0) << "a restored project, playing: nothing to save";

    host.nota (100, 64, 100); // recording is on: the note is written into the melody
    rodarPor (3.0);
    EXPECT_EQ (host.estadoMudou, 1);
}
