// Swing and the human feel: where the off-beats land (in the notes, the MIDI file and the audio), how the
// feel spreads the drums and the bass, that it repeats whatever the blocks, and where the user sets it.
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "processor/Exportacao.h"
#include "processor/Parametros.h"
#include "theory/Escalas.h"
#include "theory/Seletor.h"
#include "../tools/render/Render.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

using namespace quibador;

namespace
{
// Note-ons of the exported MIDI file by track (1 drums, 2 bass, 3 arpeggio, 4 melody, 5 pad): (tick, note, velocity).
using Ligadas = std::map<int, std::vector<std::tuple<int64_t, int, int>>>;

Ligadas ligadas (const std::vector<uint8_t>& bytes)
{
    juce::MidiFile arquivo;
    juce::MemoryInputStream entrada (bytes.data(), bytes.size(), false);
    EXPECT_TRUE (arquivo.readFrom (entrada, false));
    Ligadas r;
    for (int t = 1; t < arquivo.getNumTracks(); ++t)
        for (const auto* e : *arquivo.getTrack (t))
            if (e->message.isNoteOn())
                r[t].push_back ({ int64_t (e->message.getTimeStamp()), e->message.getNoteNumber(), e->message.getVelocity() });
    return r;
}

int64_t tick (int64_t amostra, double bpm, double taxa) { return std::llround (double (amostra) * bpm * 16.0 / taxa); }

// Where sixteenth n sounds with a swing s: on the sixteenths, the second of each eighth at s of the eighth;
// on the eighths, the second eighth of each beat at s of the beat, and each eighth's sixteenths halving it.
double swungue (int64_t n, double s, bool colcheias)
{
    const double batida = double (n / 4);
    const int q = int (n % 4);
    if (! colcheias)
        return double (n / 2) * 0.5 + (q % 2 == 1 ? 0.5 * s : 0.0);
    const double inicios[4] = { 0.0, 0.5 * s, s, s + 0.5 * (1.0 - s) };
    return batida + inicios[q];
}

// The first sample at or after a position (as the sequencer compares positions).
int64_t amostraDe (double ppq, double ppqPorAmostra) { return int64_t (std::ceil ((ppq - 1e-9) / ppqPorAmostra - 1e-9)); }
} // namespace

TEST (Groove, SwungOffBeatsLandWhereTheSwingPutsThem)
{
    // The arpeggio plays every sixteenth; drums, bass and melody play on some of them, on the same grid.
    QuibadorProcessor p;
    p.definirParametro (P_RITMO_BATERIA, 0.25f); // "Darkwave": a hi-hat on every sixteenth
    p.definirParametro (P_RITMO_BAIXO, 0.25f);   // "Rolante": the bass on most of them
    for (const int swing : { 58, 66, 75 })
        for (const bool colcheias : { false, true })
            for (const double taxa : { 44100.0, 48000.0, 96000.0 })
                for (const double bpm : { 61.0, 173.0 })
                {
                    SCOPED_TRACE (testing::Message() << swing << " % on the " << (colcheias ? "eighths, " : "sixteenths, ") << taxa << " Hz, " << bpm << " BPM");
                    p.definirGroove ({ float (swing) / 100.0f, colcheias, 0 });
                    const auto notas = ligadas (exportarMidi (p, { 4, false, bpm, taxa, 512 }).bytes());
                    std::vector<int64_t> esperados, arpejo;
                    for (int64_t n = 0; n < 64; ++n)
                        esperados.push_back (tick (amostraDe (swungue (n, swing / 100.0, colcheias), bpm / 60.0 / taxa), bpm, taxa));
                    for (const auto& [t, nota, v] : notas.at (3))
                        arpejo.push_back (t);
                    EXPECT_EQ (arpejo, esperados);
                    for (const int faixa : { 1, 2, 4 })
                        for (const auto& [t, nota, v] : notas.at (faixa))
                            ASSERT_TRUE (std::binary_search (esperados.begin(), esperados.end(), t)) << "track " << faixa << " tick " << t;
                    // The pad's chords stay on the bar
                    for (const auto& [t, nota, v] : notas.at (5))
                        EXPECT_EQ (t % 3840, 0);
                }
}

TEST (Groove, InTheAudioTheOffBeatSoundsAsMuchLaterAsTheSwingSays)
{
    // Each group alone, rendered straight, at 66 % and at 75 % on the sixteenths. Two renders are the same
    // sample for sample until the earlier of their two off-beat notes (sixteenth 1) is heard: so the
    // straight render parts from the 66 % one where the straight note is heard, and the 66 % render from
    // the 75 % one where the 66 % note is heard. The two places are as far apart as the swing moved the note.
    const auto render = [] (int grupo, float swing) {
        QuibadorProcessor p;
        p.definirParametro (P_RITMO_BATERIA, 0.25f); // a hi-hat on every sixteenth
        p.definirParametro (P_RITMO_BAIXO, 0.25f);   // "Rolante": the bass on sixteenth 1
        for (int g = P_BATERIA; g <= P_PAD; ++g)
            p.definirParametro (g, g == grupo ? 0.8f : 0.0f);
        p.definirGroove ({ swing, false, 0 });
        HostOffline host (p, 48000.0, 512);
        host.tocando = true;
        juce::AudioBuffer<float> saida (2, 24000);
        host.renderizar (saida, 0, 24000, 512);
        return saida;
    };
    const auto parte = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (0, i) != b.getSample (0, i) || a.getSample (1, i) != b.getSample (1, i))
                return i;
        return -1;
    };
    const double porAmostra = 120.0 / 60.0 / 48000.0;
    const auto atraso = amostraDe (swungue (1, 0.66, false), porAmostra) - amostraDe (swungue (1, 0.5, false), porAmostra);
    for (const int grupo : { P_BATERIA, P_BAIXO, P_ARPEJO })
    {
        const auto reto = render (grupo, 0.5f), s66 = render (grupo, 0.66f), s75 = render (grupo, 0.75f);
        const int ouvidoReto = parte (reto, s66), ouvido66 = parte (s66, s75);
        ASSERT_GE (ouvidoReto, 0);
        EXPECT_NEAR (ouvido66 - ouvidoReto, atraso, 24) << PARAMS[grupo].id << ": heard at " << ouvidoReto << " and " << ouvido66;
    }
}

TEST (Groove, TheFeelSpreadsDrumsAndBassAroundTheGridTheSameWayEveryTime)
{
    QuibadorProcessor p;
    p.definirParametro (P_RITMO_BATERIA, 0.25f);
    const double bpm = 120.0, taxa = 48000.0, limite = 20.0 / 1000.0 * bpm / 60.0 * 960.0; // 20 ms in ticks
    p.definirGroove ({ 0.5f, false, NUM_SENTIR - 1 });                                     // "FORTE"
    const auto bytes = exportarMidi (p, { 32, false, bpm, taxa, 512 }).bytes();
    const auto notas = ligadas (bytes);

    std::map<int, std::vector<double>> desvios; // by drum note or bass (0), in ticks
    std::map<int, std::vector<int>> velocidades;
    for (const int faixa : { 1, 2 })
    {
        int64_t anterior = -1;
        for (const auto& [t, nota, v] : notas.at (faixa))
        {
            const double grade = std::round (double (t) / 240.0) * 240.0;
            const int parte = faixa == 1 ? nota : 0;
            desvios[parte].push_back (double (t) - grade);
            velocidades[parte].push_back (v);
            if (faixa == 2)
            {
                EXPECT_GT (t, anterior) << "a bass note before the one of the step before";
                anterior = t;
            }
            if (int64_t (grade) % 3840 == 0)
            {
                EXPECT_GE (double (t), grade) << "a bar line anticipated";
            }
        }
    }
    const auto media = [] (const std::vector<double>& x) {
        double s = 0.0;
        for (const double v : x)
            s += v;
        return s / double (x.size());
    };
    const auto desvio = [&] (const std::vector<double>& x) {
        const double m = media (x);
        double s = 0.0;
        for (const double v : x)
            s += (v - m) * (v - m);
        return std::sqrt (s / double (x.size()));
    };
    for (auto& [parte, d] : desvios)
    {
        SCOPED_TRACE (parte);
        ASSERT_GT (d.size(), 60u);
        EXPECT_LT (std::abs (media (d)), 0.2 * limite) << "centred on the grid";
        EXPECT_LE (*std::max_element (d.begin(), d.end()), limite + 1.0);
        EXPECT_GE (*std::min_element (d.begin(), d.end()), -limite - 1.0);
        EXPECT_GT (desvio (d), 0.05 * limite) << "it moves";
        EXPECT_GT (std::set<int> (velocidades[parte].begin(), velocidades[parte].end()).size(), 5u) << "levels vary";
    }
    EXPECT_GT (desvio (desvios[NOTA_CHIMBAL]), 1.5 * desvio (desvios[NOTA_BUMBO])) << "the hi-hat moves more than the kick";

    // The same deviations from the same positions: again, and whatever the host's blocks.
    for (const int bloco : { 1, 64, 333, 4096 })
        EXPECT_EQ (exportarMidi (p, { 32, false, bpm, taxa, bloco }).bytes(), bytes) << bloco;
    juce::AudioBuffer<float> a (2, 48000 * 3), b (2, 48000 * 3);
    for (auto [saida, bloco] : { std::pair { &a, 64 }, std::pair { &b, 333 } })
    {
        HostOffline host (p, taxa, 4096);
        host.ppq = 7.5; // started mid-song: the deviations are the position's own
        host.tocando = true;
        host.renderizar (*saida, 0, saida->getNumSamples(), bloco);
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * size_t (a.getNumSamples())), 0);
}

TEST (Groove, KeptInTheStateAndStraightWhereAStateHasNone)
{
    QuibadorProcessor p;
    EXPECT_EQ (p.groove(), (QuibadorProcessor::Groove { 0.5f, false, 0 }));
    p.definirGroove ({ 0.62f, true, 2 });
    juce::MemoryBlock estado;
    p.getStateInformation (estado);
    QuibadorProcessor q;
    q.setStateInformation (estado.getData(), int (estado.getSize()));
    EXPECT_EQ (q.groove(), p.groove());

    // Missing, or not a value of its own: straight, and nothing else lost.
    const auto xml = [&] (const char* extra) {
        auto e = juce::parseXML (juce::String ("<state program=\"3\" ") + extra + "/>");
        juce::MemoryBlock m;
        juce::AudioProcessor::copyXmlToBinary (*e, m);
        QuibadorProcessor r;
        r.definirGroove ({ 0.7f, true, 3 });
        r.setStateInformation (m.getData(), int (m.getSize()));
        EXPECT_EQ (r.getCurrentProgram(), 3) << extra;
        return r.groove();
    };
    EXPECT_EQ (xml (""), (QuibadorProcessor::Groove { 0.5f, false, 0 }));
    EXPECT_EQ (xml ("swing=\"0.9\" sentir=\"7\" gradeSwing=\"x\""), (QuibadorProcessor::Groove { 0.5f, false, 0 }));
    EXPECT_EQ (xml ("swing=\"nan\" sentir=\"-1\""), (QuibadorProcessor::Groove { 0.5f, false, 0 }));
    EXPECT_EQ (xml ("swing=\"0.66\" sentir=\"1\" gradeSwing=\"8\""), (QuibadorProcessor::Groove { 0.66f, true, 1 }));

    // Out of range from code: clamped. A factory track plays straight.
    p.definirGroove ({ 2.0f, false, 9 });
    EXPECT_EQ (p.groove(), (QuibadorProcessor::Groove { 0.75f, false, NUM_SENTIR - 1 }));
    p.puxarFaixa();
    EXPECT_EQ (p.groove(), (QuibadorProcessor::Groove { 0.5f, false, 0 }));
}

TEST (Groove, SetFromTheEditorsMenuAndTheRenderTool)
{
    QuibadorProcessor p;
    QuibadorEditor editor (p);
    editor.avancar (1.0 / 30.0);
    int grooves = 0;
    const auto menu = editor.menuMidi();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        grooves += it.getItem().text.startsWith ("SWING ") || it.getItem().text.startsWith ("SENTIR: ");
    EXPECT_EQ (grooves, 6 + 2 + 4);

    editor.escolherMenuMidi (QuibadorEditor::MENU_GROOVE + 8);  // 58 %
    editor.escolherMenuMidi (QuibadorEditor::MENU_GROOVE + 30); // on the eighths
    editor.escolherMenuMidi (QuibadorEditor::MENU_GROOVE + 34); // "MÉDIO"
    EXPECT_EQ (p.groove(), (QuibadorProcessor::Groove { 0.58f, true, 2 }));
    editor.avancar (1.0 / 30.0);
    EXPECT_EQ (editor.terminalAtual().registro.back().texto, juce::String::fromUTF8 (u8"> GROOVE: SWING 58 % NAS COLCHEIAS, SENTIR MÉDIO"));

    std::ostringstream saida, erro;
    const auto arquivo = juce::File::createTempFile (".mid");
    EXPECT_EQ (executarRender ({ "--swing", "66", "--feel", "leve", "--swing-grid", "8", "--bars", "1", "--midi-out", arquivo.getFullPathName() }, saida, erro), 0) << erro.str();
    arquivo.deleteFile();
    for (const auto& errado : { juce::StringArray { "--swing", "49" }, { "--swing", "76" }, { "--feel", "loose" }, { "--swing-grid", "4" } })
    {
        std::ostringstream s, e;
        auto args = errado;
        args.addArray ({ "--midi-out", "x.mid" });
        EXPECT_EQ (executarRender (args, s, e), 2) << errado.joinIntoString (" ");
        EXPECT_TRUE (juce::String (e.str()).contains (errado[0])) << e.str();
    }
}

TEST (Groove, AChordStruckBeforeTheSwungOffBeatIsTheOneItPlays)
{
    // With 66 % on the sixteenths the arpeggio's second sixteenth sounds at 0.33 quarter notes instead of
    // 0.25. A left-hand chord struck at 0.29, between the two, is already the band's when the swung note
    // sounds: that note is a tone of the new chord; straight, it was still the old chord's.
    struct Tocado
    {
        int nota = -1;       // the arpeggio's second note
        int32_t antes = -1;  // the band's chord before the hand
        int32_t depois = -1; // and after
    };
    const auto tocar = [] (float swing) {
        QuibadorProcessor p;
        p.maoEsquerda = true;
        p.definirGroove ({ swing, false, 0 });
        HostOffline host (p, 48000.0, 512);
        host.tocando = true;
        Tocado t;
        int arpejos = 0;
        host.depoisDoBloco = [&] (int) {
            for (const auto& e : p.motor.notas)
                if (e.liga && e.parte == PARTE_ARPEJO && ++arpejos == 2)
                    t.nota = e.nota;
            if (t.antes < 0)
                t.antes = p.motor.acorde;
        };
        juce::MidiBuffer midi;
        for (const int n : { 50, 53, 57 }) // D minor, below the split
            midi.addEvent (juce::MidiMessage::noteOn (1, n, juce::uint8 (90)), int (0.29 * 24000.0));
        juce::AudioBuffer<float> saida (2, 24000);
        host.renderizar (saida, 0, 24000, 64, midi);
        t.depois = p.motor.acorde;
        return t;
    };
    const auto tomDoAcorde = [] (int nota, int32_t acorde) {
        const auto& escala = ESCALAS[indiceSeletor (PARAMS[P_SCALE].padrao, NUM_ESCALAS)];
        const int k = indiceSeletor (PARAMS[P_KEY].padrao, 12);
        for (int i = 0; i < 3; ++i)
            if ((nota - (48 + k + semitons (escala, acorde + 2 * i))) % 12 == 0)
                return true;
        return false;
    };
    const auto reto = tocar (0.5f), swingado = tocar (0.66f);
    ASSERT_NE (swingado.depois, swingado.antes) << "the hand changed the chord";
    EXPECT_TRUE (tomDoAcorde (swingado.nota, swingado.depois)) << swingado.nota;
    EXPECT_FALSE (tomDoAcorde (reto.nota, reto.depois)) << reto.nota;
    EXPECT_TRUE (tomDoAcorde (reto.nota, reto.antes)) << reto.nota;
}
