#include "PluginFixture.h"

#include "theory/Escalas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace quibador;

namespace
{
// One note the engine reported, counted in samples from the start of the render.
struct Reportada
{
    int64_t amostra;
    int parte, voz, nota;
    bool liga;
    bool operator== (const Reportada& o) const
    {
        return amostra == o.amostra && parte == o.parte && voz == o.voz && nota == o.nota && liga == o.liga;
    }
};

struct Render
{
    std::vector<Reportada> notas;
    std::vector<int32_t> acordes; // the band's chord after every block, for the published value
    Step passos[NUM_PASSOS] {};   // the melody at the end
    int32_t gravados = 0;
};

// A fresh processor at a rate, left hand on, the host playing from position 0 at 120 BPM: renders
// `amostras` with `midi` in blocks of `bloco` samples (0: sizes drawn anew every block, up to 700).
Render renderizar (double taxa, int bloco, int amostras, const juce::MidiBuffer& midi, bool mao = true,
                   bool soEnquanto = false, bool gravar = true)
{
    auto processador = std::make_unique<QuibadorProcessor>();
    processador->maoEsquerda = mao;
    processador->gravar = gravar;
    processador->segurarSoEnquanto = soEnquanto;
    HostOffline host (*processador, taxa, 4096);
    host.tocando = true;
    host.ppq = 0.0;
    Render r;
    host.depoisDoBloco = [&] (int inicio) {
        for (const auto& e : processador->motor.notas)
            r.notas.push_back ({ inicio + e.amostra, e.parte, e.voz, e.nota, e.liga });
        r.acordes.push_back (processador->motor.acorde);
    };
    juce::AudioBuffer<float> saida (2, amostras);
    if (bloco > 0)
        host.renderizar (saida, 0, amostras, bloco, midi);
    else
    {
        juce::Random sorteio (24600);
        host.renderizarVariando (saida, 0, amostras, sorteio, 700, midi);
    }
    processador->copiarPassos (r.passos);
    r.gravados = processador->contGravado.load();
    return r;
}

// A chord's notes struck together at a sample, and let go at another (-1: held).
void acorde (juce::MidiBuffer& midi, std::initializer_list<int> notas, int64_t liga, int64_t solta = -1)
{
    for (int n : notas)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, n, juce::uint8 (90)), int (liga));
        if (solta >= 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, n), int (solta));
    }
}

// The sample whose clock plays the sixteenth at ppq (the first sample at or past it).
int64_t amostraDe (double ppq, double taxa)
{
    const double porAmostra = 120.0 / 60.0 / taxa;
    auto s = int64_t (std::ceil (ppq / porAmostra - 1e-6));
    while (double (s) * porAmostra > ppq + 0.000000001)
        --s;
    while (double (s) * porAmostra < ppq - 0.000000001)
        ++s;
    return s;
}

// The pad's notes sounding once the events of a sample are done, ascending.
std::vector<int> padSoando (const Render& r, int64_t amostra)
{
    int voz[4] { -1, -1, -1, -1 };
    for (const auto& n : r.notas)
        if (n.parte == PARTE_PAD && n.amostra <= amostra)
            voz[n.voz & 3] = n.liga ? n.nota : -1;
    std::vector<int> soando;
    for (int v : voz)
        if (v >= 0)
            soando.push_back (v);
    std::sort (soando.begin(), soando.end());
    return soando;
}

// The first bass note-on at or after a sample (of a pitch class, or any with -1).
const Reportada* baixoDesde (const Render& r, int64_t amostra, int classe = -1)
{
    for (const auto& n : r.notas)
        if (n.parte == PARTE_BAIXO && n.liga && n.amostra >= amostra && (classe < 0 || n.nota % 12 == classe))
            return &n;
    return nullptr;
}
} // namespace

// D minor (D F A) below the split, in key A minor: degree 3 (iv). Its bass is D: 50, 62 an octave up,
// 57 on the fifth. Bar 1 of "Neon Noir" is F (degree 5), so every D the bass plays there is the hand's.
TEST (LeftHand, ChordTakesOverAtTheExpectedSampleAtEveryRateAndBlockCut)
{
    struct Caso
    {
        double ppq;    // where the chord is struck
        double inicio; // where the band must take it
        const char* o;
    };
    const Caso casos[] = {
        { 4.9, 5.0, "just before a beat: waits for it" },
        { 5.0, 5.0, "on the beat" },
        { 5.3, 5.3, "late: counts for the beat it missed, at once" },
        { 5.5, 5.5, "an eighth late: still at once" },
        { 5.7, 6.0, "later: the next beat" },
        { 7.8, 8.0, "before the next bar: the bar starts with it" },
    };
    for (const double taxa : { 44100.0, 48000.0, 96000.0 })
    {
        const int amostras = int (taxa * 5.0); // 10 quarter notes at 120 BPM
        for (const auto& c : casos)
        {
            juce::MidiBuffer midi;
            const auto toque = amostraDe (c.ppq, taxa);
            acorde (midi, { 50, 53, 57 }, toque, toque + int64_t (taxa / 4));
            const auto esperado = amostraDe (c.inicio, taxa);

            Render primeiro;
            for (const int bloco : { 512, 1, 333, 4096, 0 })
            {
                const auto r = renderizar (taxa, bloco, amostras, midi);
                const auto* b = baixoDesde (r, toque, 2);
                ASSERT_NE (b, nullptr) << c.o;
                EXPECT_EQ (b->amostra, esperado) << c.o << " at " << taxa << " Hz, blocks of " << bloco;
                EXPECT_TRUE (b->nota == 50 || b->nota == 62 || b->nota == 57) << c.o << ": " << b->nota;
                // The pad moves to D minor at the same sample: F, A and D in 53..64, D again an octave up.
                EXPECT_EQ (padSoando (r, esperado), (std::vector<int> { 53, 57, 62, 74 })) << c.o << " at " << taxa;
                EXPECT_NE (padSoando (r, esperado - 1), (std::vector<int> { 53, 57, 62, 74 })) << c.o;
                // Nothing of the new chord before its time: the bass before it never plays D.
                for (const auto& n : r.notas)
                {
                    const bool antes = n.parte == PARTE_BAIXO && n.liga && n.amostra < esperado;
                    EXPECT_TRUE (! antes || n.nota % 12 != 2) << c.o << " early D at " << n.amostra;
                }
                // Latched: released a quarter later, the chord stays for the next bar too.
                EXPECT_EQ (r.acordes.back(), 3) << c.o;
                if (bloco == 512)
                    primeiro = r;
                else
                    EXPECT_TRUE (r.notas == primeiro.notas) << c.o << ": the notes depend on the block size " << bloco;
            }
        }
    }
}

TEST (LeftHand, LetGoReturnsToTheProgressionOnlyWhenAsked)
{
    juce::MidiBuffer midi;
    const double taxa = 48000.0;
    acorde (midi, { 38, 41, 45 }, amostraDe (1.0, taxa), amostraDe (2.0, taxa));
    const int amostras = int (taxa * 2.5); // bar 0 and half of bar 1
    // Latched: bar 1 plays D minor; only while held: bar 1 plays the progression's VI (degree 5).
    // (Recording off: with it on the chord would also be written into bar 0 of one's own progression.)
    EXPECT_EQ (renderizar (taxa, 512, amostras, midi, true, false, false).acordes.back(), 3);
    const auto r = renderizar (taxa, 512, amostras, midi, true, true, false);
    EXPECT_EQ (r.acordes.back(), 5);
    // Let go at beat 2 (on time): the progression's chord of bar 0 comes back there, the bass on A.
    const auto* b = baixoDesde (r, amostraDe (2.0, taxa));
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->amostra, amostraDe (2.0, taxa));
    EXPECT_EQ (b->nota % 12, 9);
}

TEST (LeftHand, NotesAboveTheSplitAndTheSwitchOffKeepTodaysBehaviour)
{
    // A melody line above the split and chords below it: with the hand on, the melody's notes are the
    // same as with it off and no chord played; with it off, the low notes are organised as before.
    const double taxa = 48000.0;
    juce::MidiBuffer alta, ambas;
    for (int i = 0; i < 8; ++i)
    {
        const auto s = amostraDe (0.5 * i + 0.1, taxa);
        alta.addEvent (juce::MidiMessage::noteOn (1, 64 + 2 * i, juce::uint8 (90)), int (s));
        alta.addEvent (juce::MidiMessage::noteOff (1, 64 + 2 * i), int (s + 3000));
    }
    ambas = alta;
    acorde (ambas, { 38, 41, 45 }, amostraDe (1.1, taxa));
    const int amostras = int (taxa * 2.0);

    const auto melodia = [] (const Render& r) {
        std::vector<Reportada> m;
        for (const auto& n : r.notas)
            if (n.parte == PARTE_MELODIA)
                m.push_back (n);
        return m;
    };
    const auto soAlta = renderizar (taxa, 256, amostras, alta, false);
    const auto maoAlta = renderizar (taxa, 256, amostras, alta, true);
    EXPECT_TRUE (soAlta.notas == maoAlta.notas);
    // With the hand's chord too, the organizer records the same steps (the magnet's pull on what sounds
    // follows the new chord, as it follows the progression's).
    const auto comAcorde = renderizar (taxa, 256, amostras, ambas, true);
    EXPECT_EQ (comAcorde.gravados, soAlta.gravados);
    EXPECT_EQ (comAcorde.gravados, 8);
    for (int i = 0; i < NUM_PASSOS; ++i)
        EXPECT_EQ (std::memcmp (&comAcorde.passos[i], &soAlta.passos[i], sizeof (Step)), 0) << i;
    EXPECT_EQ (comAcorde.acordes.back(), 3);
    const auto semAcorde = melodia (soAlta);
    // The switch off: the low notes go to the melody as before, and the chord stays the progression's.
    const auto desligada = renderizar (taxa, 256, amostras, ambas, false);
    EXPECT_GT (melodia (desligada).size(), semAcorde.size());
    EXPECT_EQ (desligada.acordes.back(), 0);
}

class LeftHandProcessor : public PluginFixture
{
};

TEST_F (LeftHandProcessor, NextKeySetsTheSplitAndStatesKeepTheNewSettings)
{
    processador.pedirDivisao = true;
    bloco (BLOCO, notaOn (48, 10));
    EXPECT_EQ (processador.divisao.load(), 48);
    EXPECT_FALSE (processador.pedirDivisao.load());
    bool visto = false;
    for (const auto& e : eventos())
        visto = visto || (e.tipo == EVENTO_DIVISAO && e.a == 48);
    EXPECT_TRUE (visto);
    // The key that set the split is not played.
    EXPECT_EQ (processador.motor.contMelodia, 0);

    processador.maoEsquerda = true;
    processador.segurarSoEnquanto = true;
    processador.definirGrauProprio (2, 4);
    juce::MemoryBlock salvo;
    processador.getStateInformation (salvo);

    QuibadorProcessor outro;
    outro.setStateInformation (salvo.getData(), int (salvo.getSize()));
    EXPECT_TRUE (outro.maoEsquerda.load());
    EXPECT_TRUE (outro.segurarSoEnquanto.load());
    EXPECT_EQ (outro.divisao.load(), 48);
    EXPECT_TRUE (outro.propria.load());
    const int32_t esperado[4] = { 0, 5, 4, 6 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (outro.grausProprios[i].load(), esperado[i]);
}

TEST_F (LeftHandProcessor, BadOrMissingAttributesGetDefaultsAndNothingElseIsLost)
{
    processador.definirParametro (P_BRILHO, 0.8f);
    juce::MemoryBlock salvo;
    processador.getStateInformation (salvo);
    auto xml = QuibadorProcessor::getXmlFromBinary (salvo.getData(), int (salvo.getSize()));
    ASSERT_NE (xml, nullptr);

    struct Caso
    {
        const char *divisao, *graus, *propria;
        int divisaoEsperada;
        bool propriaEsperada;
    };
    const Caso casos[] = {
        { nullptr, nullptr, nullptr, 60, false }, // saved before these attributes existed
        { "200", "1,6,3,9", "1", 60, false },     // split out of range, unknown degree
        { "-4", "i,VI,III", "1", 60, false },
        { "abc", "", "1", 60, false },
        { "0", "4,4,5,1", "1", 0, true },
        { "127", "iv,v,i,i", "yes", 127, true },
    };
    for (const auto& c : casos)
    {
        auto copia = std::make_unique<juce::XmlElement> (*xml);
        for (const auto* nome : { "divisao", "grausProprios", "propria" })
            copia->removeAttribute (nome);
        if (c.divisao != nullptr)
            copia->setAttribute ("divisao", c.divisao);
        if (c.graus != nullptr)
            copia->setAttribute ("grausProprios", c.graus);
        if (c.propria != nullptr)
            copia->setAttribute ("propria", c.propria);
        juce::MemoryBlock bloco;
        QuibadorProcessor::copyXmlToBinary (*copia, bloco);

        QuibadorProcessor outro;
        outro.divisao = 33;
        outro.setStateInformation (bloco.getData(), int (bloco.getSize()));
        EXPECT_EQ (outro.divisao.load(), c.divisaoEsperada) << (c.divisao ? c.divisao : "-");
        EXPECT_EQ (outro.propria.load(), c.propriaEsperada) << (c.graus ? c.graus : "-");
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE (outro.grausProprios[i].load() >= 0 && outro.grausProprios[i].load() <= 6);
        if (! c.propriaEsperada)
        {
            EXPECT_EQ (outro.grausProprios[1].load(), 5) << "defaults: the first factory progression";
        }
        EXPECT_NEAR (outro.valores[P_BRILHO]->load(), 0.8f, 1e-6f);
        EXPECT_FALSE (outro.maoEsquerda.load());
    }
}

TEST_F (LeftHandProcessor, OwnProgressionPlaysAndTheSelectorOrAPullReturnsToTheFactory)
{
    processador.definirGrauProprio (0, 3);
    processador.definirGrauProprio (1, 4);
    EXPECT_TRUE (processador.propria.load());
    host.tocando = true;
    host.ppq = 0.0;
    bloco();
    EXPECT_EQ (processador.motor.acorde, 3);
    host.ppq = 4.0;
    bloco();
    EXPECT_EQ (processador.motor.acorde, 4);
    // Moving the progression selector returns to the factory's.
    processador.definirParametro (P_PROGRESSAO, 1.0f / 7.0f);
    EXPECT_FALSE (processador.propria.load());
    host.ppq = 8.0;
    bloco();
    EXPECT_EQ (processador.motor.acorde, PROGRESSOES[1].graus[2]);
    // A pull takes the program's own progression.
    processador.definirGrauProprio (3, 1);
    processador.puxarFaixa();
    EXPECT_FALSE (processador.propria.load());
    // The factory reset starts one's own from the selected progression.
    processador.progressaoDeFabrica();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (processador.grausProprios[i].load(), PROGRESSOES[0].graus[i]);
}

TEST_F (LeftHandProcessor, RecordingWritesTheChordsPlayedIntoTheBarsOfOnesOwnProgression)
{
    processador.maoEsquerda = true;
    processador.gravar = true;
    host.tocando = true;
    host.ppq = 0.0;
    // Bar 0: D minor on beat 1 (iv); bar 2: E minor (v) on time. 512 samples a block at 120 BPM: 0.02133 ppq.
    juce::MidiBuffer d, e;
    acorde (d, { 38, 41, 45 }, 100);
    acorde (e, { 40, 43, 47 }, 0);
    bloco (BLOCO, d);
    EXPECT_TRUE (processador.propria.load());
    juce::MidiBuffer soltaD;
    for (int n : { 38, 41, 45 })
        soltaD.addEvent (juce::MidiMessage::noteOff (1, n), 0);
    bloco (BLOCO, soltaD);
    while (host.ppq < 8.0)
        bloco();
    bloco (BLOCO, e);
    const int32_t esperado[4] = { 3, 5, 4, 6 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (processador.grausProprios[i].load(), esperado[i]) << i;
}
