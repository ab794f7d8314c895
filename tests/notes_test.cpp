#include "engine/Quibador.h"
#include "theory/Melodia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

using namespace quibador;

namespace
{
// A reported note with its absolute sample position.
struct Nota
{
    int64_t amostra;
    EventoNota evento;
};

struct Cenario
{
    const char* nome;
    float ritmoBateria, ritmoBaixo, arpModo, arranjo, ima;
    const char* melodia;
    double bpm;
};

// Ties to another pitch (legato), ties to the same pitch, rests after ties, open hi-hats, held bass
// notes, "Caos" arpeggios, song sections.
const Cenario CENARIOS[] = {
    { "synthwave loop", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, "5 . 3 1_ . 2 3 5_ . 6 5 3_ 2 1_ . .", 120.0 },
    { "darkwave song legato", 0.25f, 0.75f, 1.0f, 1.0f, 1.0f, "1_ 3_ 5_ 5_ 5 . 2_ 1 . 6_ 4_ 2 1_ 1_ 1_ .", 173.0 },
    { "half time caos", 1.0f, 0.5f, 1.0f, 0.0f, 0.5f, "1 1 1 1 3_ . 5 5 1_ 7_ 1' . . . . 3_", 61.0 },
};

struct Motor : Quibador
{
    explicit Motor (const Cenario& c, double taxa)
    {
        const float padroes[23] = { 0.7f, 0.7f, 0.6f, 0.65f, 0.55f, 0.5f, 0.3f, 0.4f, 0.4f, 0.2f, 0.0f, 0.25f,
                                    0.35f, 0.3f, 0.7f, 9.0f / 11.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f };
        for (int i = 0; i < 23; ++i)
            this->*ENTRADAS[i] = padroes[i];
        ritmoBateria = c.ritmoBateria;
        ritmoBaixo = c.ritmoBaixo;
        arpModo = c.arpModo;
        arranjo = c.arranjo;
        ima = c.ima;
        lerMelodia (c.melodia, passos);
        prepare (taxa);
        bpm = float (c.bpm);
        derivar();
    }
};

// The reported state of every voice equals what the voice plays, right after the sequencer's decisions
// of this sample: a tonal voice's gate is open exactly while its note is reported, on the reported pitch;
// a drum was hit (its clock restarted) exactly where its note-on is; the pad's voices aim at their notes.
void compararComVozes (const Quibador& m, int inicioEventos, const char* nome, int64_t amostra)
{
    const std::pair<Parte, const Voz*> vozes[] = { { PARTE_BAIXO, &m.vozBaixo }, { PARTE_ARPEJO, &m.vozArpejo }, { PARTE_MELODIA, &m.vozMelodia } };
    for (const auto& [parte, voz] : vozes)
    {
        ASSERT_EQ (voz->gate, m.notas.soa (parte) >= 0) << nome << " part " << int (parte) << " sample " << amostra;
        if (voz->gate)
        {
            ASSERT_EQ (std::lround (voz->alvo), m.notas.soa (parte)) << nome << " sample " << amostra;
        }
    }
    bool batida[3] {};
    for (int i = inicioEventos; i < m.notas.numEventos(); ++i)
    {
        const auto& e = m.notas[i];
        if (e.liga && e.parte <= PARTE_CHIMBAL)
            batida[e.parte] = true;
    }
    const float relogios[3] = { m.bumboT, m.caixaT, m.chimbalT };
    const float niveis[3] = { m.bumboVel, m.caixaVel, m.chimbalVel };
    for (int d = 0; d < 3; ++d)
    {
        ASSERT_EQ (batida[d], relogios[d] == 0.0f) << nome << " drum " << d << " sample " << amostra;
        if (batida[d])
        {
            ASSERT_EQ (m.notas.soa (Parte (d)) >= 0, true);
            int velocidade = -1;
            for (int i = inicioEventos; i < m.notas.numEventos(); ++i)
                if (m.notas[i].liga && m.notas[i].parte == d)
                    velocidade = m.notas[i].velocidade;
            ASSERT_EQ (velocidade, std::lround (niveis[d] * 127.0f)) << nome << " drum " << d;
        }
    }
    for (int v = 0; v < 4; ++v)
    {
        const bool soa = m.rodando && m.tocaPad && m.padComAcorde;
        ASSERT_EQ (m.notas.soa (PARTE_PAD, v) >= 0, soa) << nome << " pad " << v << " sample " << amostra;
        if (soa)
        {
            ASSERT_EQ (m.notas.soa (PARTE_PAD, v), std::lround (m.vozesPad[v].alvo)) << nome << " pad " << v;
        }
    }
}

// Every note-on is ended by one note-off of the same note on the same voice before the voice starts
// another; off events never come without their on; nothing is left sounding.
void conferirPares (const std::vector<Nota>& notas, const char* nome)
{
    std::map<std::pair<int, int>, int> soando;
    for (const auto& n : notas)
    {
        const auto chave = std::make_pair (int (n.evento.parte), int (n.evento.voz));
        const auto it = soando.find (chave);
        if (n.evento.liga)
        {
            ASSERT_TRUE (it == soando.end()) << nome << " a second note-on without an off, sample " << n.amostra;
            ASSERT_GE (n.evento.velocidade, 1);
            ASSERT_LE (n.evento.velocidade, 127);
            soando[chave] = n.evento.nota;
        }
        else
        {
            ASSERT_TRUE (it != soando.end()) << nome << " a note-off without its on, sample " << n.amostra;
            ASSERT_EQ (it->second, n.evento.nota) << nome;
            soando.erase (it);
        }
    }
    ASSERT_TRUE (soando.empty()) << nome << ": notes left sounding";
}

// Plays a scenario in blocks of `bloco` samples the way the processor does (clock and process for every
// sample), with a jump back and a stop along the way. Returns the notes with absolute positions.
std::vector<Nota> tocarCenario (const Cenario& c, double taxa, int bloco, bool sintetizar)
{
    Motor m (c, taxa);
    std::vector<Nota> todas;
    const double porAmostra = c.bpm / 60.0 / taxa;
    const int64_t total = int64_t (taxa * 60.0 / c.bpm * 4.0 * 9.0); // nine bars
    double ppq = 0.0;
    for (int64_t inicio = 0; inicio < total; inicio += bloco)
    {
        const int64_t indiceBloco = inicio / bloco;
        // A loop back to bar 1 after six bars, a stop and a restart later.
        if (ppq > 24.0 && ppq < 24.0 + bloco * porAmostra)
            ppq = 4.0 + 0.37;
        const bool parado = ppq > 20.0 && ppq < 22.0;
        m.notas.limpar();
        if (parado && m.rodando)
            m.parar();
        if (sintetizar || parado)
        {
            for (int i = 0; i < bloco; ++i)
            {
                const int antes = m.notas.numEventos();
                m.notas.amostra = i;
                if (! parado)
                    m.clock (ppq + i * porAmostra);
                if (sintetizar)
                    compararComVozes (m, antes, c.nome, inicio + i);
                if (::testing::Test::HasFatalFailure())
                    return {};
                float l, d;
                if (sintetizar)
                    m.process (l, d);
            }
        }
        else
        {
            m.sequenciar (ppq, porAmostra, bloco);
        }
        int32_t anterior = 0;
        for (const auto& e : m.notas)
        {
            EXPECT_GE (e.amostra, anterior) << c.nome << " block " << indiceBloco;
            EXPECT_LT (e.amostra, bloco);
            anterior = e.amostra;
            todas.push_back ({ inicio + e.amostra, e });
        }
        ppq += bloco * porAmostra;
    }
    m.notas.limpar();
    m.parar();
    for (const auto& e : m.notas)
        todas.push_back ({ total, e });
    return todas;
}
} // namespace

TEST (NoteList, EveryReportedNoteMatchesWhatTheVoicesPlayAndOnsAndOffsPairUp)
{
    for (const auto& c : CENARIOS)
    {
        const auto notas = tocarCenario (c, 48000.0, 512, true);
        ASSERT_FALSE (HasFatalFailure());
        conferirPares (notas, c.nome);
        std::map<int, int> ligadas;
        for (const auto& n : notas)
            ligadas[n.evento.parte] += n.evento.liga ? 1 : 0;
        // In the song the melody waits for the chorus, beyond these bars: its gate is closed every eighth.
        for (int p = 0; p < NUM_PARTES; ++p)
            EXPECT_EQ (ligadas[p] > 0, p != PARTE_MELODIA || c.arranjo < 0.5f) << c.nome << ": part " << p;
    }
}

TEST (NoteList, TheSequencerAloneReportsTheSameNotesAsThePlayingEngine)
{
    const double taxas[] = { 44100.0, 96000.0 };
    for (const auto& c : CENARIOS)
        for (const double taxa : taxas)
        {
            const auto tocadas = tocarCenario (c, taxa, 1024, true);
            const auto sequenciadas = tocarCenario (c, taxa, 1024, false);
            ASSERT_EQ (tocadas.size(), sequenciadas.size()) << c.nome << " " << taxa;
            for (size_t i = 0; i < tocadas.size(); ++i)
            {
                const auto& a = tocadas[i];
                const auto& b = sequenciadas[i];
                ASSERT_EQ (a.amostra, b.amostra) << c.nome << " event " << i;
                ASSERT_EQ (a.evento.parte, b.evento.parte);
                ASSERT_EQ (a.evento.voz, b.evento.voz);
                ASSERT_EQ (a.evento.nota, b.evento.nota);
                ASSERT_EQ (a.evento.velocidade, b.evento.velocidade);
                ASSERT_EQ (a.evento.liga, b.evento.liga);
            }
        }
}

TEST (NoteList, DrumsAreGeneralMidiNotesThatEndWithTheirSixteenth)
{
    Motor m (CENARIOS[0], 48000.0); // "Synthwave": kick on 0, closed hat on 0, open hat on 2
    const double porAmostra = 120.0 / 60.0 / 48000.0;
    m.sequenciar (0.0, porAmostra, 12000); // one quarter note = 24000 samples; 6000 per sixteenth
    std::vector<EventoNota> eventos (m.notas.begin(), m.notas.end());
    auto procurar = [&] (Parte parte, bool liga, int amostra) {
        for (const auto& e : eventos)
            if (e.parte == parte && e.liga == liga && e.amostra == amostra)
                return int (e.nota);
        return -1;
    };
    EXPECT_EQ (procurar (PARTE_BUMBO, true, 0), 36);
    EXPECT_EQ (procurar (PARTE_CHIMBAL, true, 0), 42);
    EXPECT_EQ (procurar (PARTE_BUMBO, false, 6000), 36) << "the kick ends where the next sixteenth starts";
    EXPECT_EQ (procurar (PARTE_CHIMBAL, false, 6000), 42);
    EXPECT_EQ (procurar (PARTE_CHIMBAL, true, 6000), -1) << "no hi-hat on the second sixteenth";
    m.sequenciar (0.5, porAmostra, 12000); // sixteenths 2 and 3
    eventos.assign (m.notas.begin(), m.notas.end());
    EXPECT_EQ (procurar (PARTE_CHIMBAL, true, 0), 46) << "an open hi-hat is the open one of General MIDI";
    EXPECT_EQ (procurar (PARTE_CHIMBAL, false, 6000), 46);
    for (const auto& e : eventos)
    {
        if (e.parte == PARTE_CHIMBAL && e.liga)
        {
            EXPECT_EQ (e.velocidade, 102) << "level 0.8";
        }
    }
}

TEST (NoteList, AStopEndsEverySoundingNoteAndAFreshEngineReportsNothing)
{
    Motor m (CENARIOS[1], 48000.0);
    m.arranjo = 0.0f;                                  // loop: every part plays
    m.ritmoBateria = 0.75f;                            // "Motorik": kick, snare and hi-hat together on sixteenth 12
    m.sequenciar (0.0, 173.0 / 60.0 / 48000.0, 49950); // up to just after ppq 3
    int soando = 0;
    for (int p = 0; p < NUM_PARTES; ++p)
        for (int v = 0; v < (p == PARTE_PAD ? 4 : 1); ++v)
            soando += m.notas.soa (Parte (p), v) >= 0 ? 1 : 0;
    EXPECT_EQ (soando, 10) << "three drums, bass, arpeggio, melody and four pad voices sound at the first sixteenth";
    m.notas.limpar();
    m.notas.amostra = 7;
    m.parar();
    EXPECT_EQ (m.notas.numEventos(), 10);
    for (const auto& e : m.notas)
    {
        EXPECT_FALSE (e.liga);
        EXPECT_EQ (e.amostra, 7);
    }
    m.sequenciar (0.0, 173.0 / 60.0 / 48000.0, 1000);
    m.prepare (48000.0);
    EXPECT_EQ (m.notas.numEventos(), 0);
    for (int p = 0; p < NUM_PARTES; ++p)
        EXPECT_LT (m.notas.soa (Parte (p)), 0);
}

TEST (NoteList, TheKeyboardsNotesAreReportedAndAFloodDropsOnlyNoteOns)
{
    Motor m (CENARIOS[0], 48000.0);
    m.notas.limpar();
    m.notas.amostra = 3;
    m.tocarMelodia (64.0f, -1.0);
    m.notas.amostra = 9;
    m.soltarMelodia();
    ASSERT_EQ (m.notas.numEventos(), 2);
    EXPECT_TRUE (m.notas[0].liga);
    EXPECT_EQ (m.notas[0].nota, 64);
    EXPECT_EQ (m.notas[0].parte, PARTE_MELODIA);
    EXPECT_EQ (m.notas[0].amostra, 3);
    EXPECT_FALSE (m.notas[1].liga);
    EXPECT_EQ (m.notas[1].amostra, 9);

    // Far more notes than the list holds in one block, while the sequencer plays.
    m.notas.limpar();
    std::vector<Nota> todas;
    const double porAmostra = 120.0 / 60.0 / 48000.0;
    for (int i = 0; i < 4096; ++i)
    {
        m.notas.amostra = i;
        m.clock (i * porAmostra);
        m.tocarMelodia (float (60 + i % 12), -1.0);
    }
    EXPECT_LE (m.notas.numEventos(), ListaNotas::CAPACIDADE);
    for (const auto& e : m.notas)
        todas.push_back ({ e.amostra, e });
    m.notas.limpar();
    m.parar();
    for (const auto& e : m.notas)
        todas.push_back ({ 4096, e });
    conferirPares (todas, "flood");
}

TEST (NoteList, TheFastestBlockDoesNotFillTheList)
{
    // 4096 samples at 8 kHz and tempo 1000, everything playing as densely as the patterns go.
    Cenario denso { "dense", 0.25f, 0.25f, 1.0f, 0.0f, 0.0f, "1 2 3 4 5 6 7 1 2 3 4 5 6 7 1 2", 1000.0 };
    Motor m (denso, 8000.0);
    double ppq = 0.0;
    for (int bloco = 0; bloco < 8; ++bloco)
    {
        m.sequenciar (ppq, 1000.0 / 60.0 / 8000.0, 4096);
        EXPECT_LT (m.notas.numEventos(), ListaNotas::CAPACIDADE - ListaNotas::NUM_VOZES);
        EXPECT_GT (m.notas.numEventos(), 250) << "a dense block";
        ppq += 4096 * 1000.0 / 60.0 / 8000.0;
    }
}
