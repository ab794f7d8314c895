/*
 * Tests for the processor's programs and saved state, built on PluginFixture, whose processador,
 * parametro and valor are used throughout. The Programs fixture adds helpers that take a snapshot
 * of the 16-step melody and send state through a MemoryBlock or an XML tree the way a host would.
 * The tests cover program names and selection, pulling a program's track in with puxarFaixa, and
 * saving and restoring parameters, melody, the gravar flag and the program index. They also feed
 * in partial, malformed and random data to check that restoring changes only what it can read.
 * Several tests rely on call order: setCurrentProgram first, then puxarFaixa, before reading track
 * values.
 */
#include "PluginFixture.h"

#include "processor/Programas.h"
#include "theory/Seletor.h"

#include <cmath>

using namespace quibador;

namespace
{
// Starts from 16 value-initialised steps that lerMelodia writes into, so expected melodies can be
// written as text.
std::array<Step, 16> ler (const char* texto)
{
    std::array<Step, 16> passos {};
    lerMelodia (texto, passos.data());
    return passos;
}

// Records the gestures and changes a host would see.
struct OuvinteHost : juce::AudioProcessorListener
{
    // Events in the order they arrive, each change giving the three entries "begin", "set <name>",
    // "end", which the gesture test checks in triples.
    std::vector<juce::String> registro;
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int i, float) override
    {
        // The index is looked up in the processor's parameter list, and the name is cut to at most
        // 64 characters.
        registro.push_back ("set " + p->getParameters()[i]->getName (64));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { registro.push_back ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { registro.push_back ("end"); }
    // Overridden only because the listener interface requires it, since the tests check parameter
    // events alone.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

class Programs : public PluginFixture
{
protected:
    // Copies the current steps out through copiarPassos, so later changes cannot alter the
    // snapshot being compared.
    std::array<Step, 16> melodia()
    {
        std::array<Step, 16> p {};
        processador.copiarPassos (p.data());
        return p;
    }

    juce::MemoryBlock salvar()
    {
        juce::MemoryBlock m;
        processador.getStateInformation (m);
        return m;
    }

    void restaurar (const juce::MemoryBlock& m) { processador.setStateInformation (m.getData(), int (m.getSize())); }

    // Wraps the tree in the framework's binary XML format so it reaches setStateInformation in the
    // same form a saved state would.
    void restaurarXml (const juce::XmlElement& xml)
    {
        juce::MemoryBlock m;
        juce::AudioProcessor::copyXmlToBinary (xml, m);
        restaurar (m);
    }

    // Parses the current state back into a tree, so tests can edit single attributes and then
    // restore it.
    std::unique_ptr<juce::XmlElement> xmlSalvo()
    {
        const auto m = salvar();
        return juce::AudioProcessor::getXmlFromBinary (m.getData(), int (m.getSize()));
    }
};

TEST_F (Programs, ThirteenProgramsWithFixedNames)
{
    EXPECT_EQ (processador.getNumPrograms(), 13);
    EXPECT_EQ (processador.getProgramName (0), juce::String::fromUTF8 ("Padrão"));
    EXPECT_EQ (processador.getProgramName (10), "Decreto 24600");
    EXPECT_EQ (processador.getProgramName (11), juce::String::fromUTF8 ("Ciborgue em Fúria"));
    // Indices outside 0..12 give an empty name instead of failing.
    EXPECT_EQ (processador.getProgramName (20), "");
    EXPECT_EQ (processador.getProgramName (-1), "");
    // Renaming is ignored, so program 3 keeps its fixed name.
    processador.changeProgramName (3, "outro");
    EXPECT_EQ (processador.getProgramName (3), "Fita Cassete Vermelha");
}

TEST_F (Programs, SelectingAProgramSetsOnlyItsSoundInsideGestures)
{
    // Both are set beforehand to show that selecting a program leaves them untouched.
    parametro (P_IMA, 1.0f);
    parametro (P_ARRANJO, 1.0f);
    OuvinteHost ouvinte;
    processador.addListener (&ouvinte);
    processador.setCurrentProgram (7);
    processador.removeListener (&ouvinte);

    EXPECT_EQ (processador.getCurrentProgram(), 7);
    // Program 7 reads PRESETS[6], because program 0 is the default and PRESETS starts at program
    // 1, as the faixa lookup below also shows.
    for (int i = 0; i < NUM_SOM; ++i)
        EXPECT_EQ (valor (i), PRESETS[6].som[i]) << PARAMS[i].id;
    EXPECT_EQ (valor (P_GLITCH), 0.25f);
    // Selection alone does not apply the track key; puxarFaixa later sets 5/11 for this program.
    EXPECT_EQ (valor (P_KEY), 9.0f / 11.0f) << "the track waits for the pull";
    EXPECT_EQ (valor (P_IMA), 1.0f);
    EXPECT_EQ (valor (P_ARRANJO), 1.0f);
    EXPECT_EQ (melodia(), ler (MELODIA_PADRAO));

    // every change sits inside its own gesture
    for (size_t i = 0; i < ouvinte.registro.size(); i += 3)
    {
        EXPECT_EQ (ouvinte.registro[i], "begin");
        EXPECT_EQ (ouvinte.registro[i + 2], "end");
    }
    ASSERT_GE (ouvinte.registro.size(), 3u);
    EXPECT_EQ (ouvinte.registro[1], "set Bateria");

    // Program 0 returns every sound parameter to its PARAMS default.
    processador.setCurrentProgram (0);
    for (int i = 0; i < NUM_SOM; ++i)
        EXPECT_EQ (valor (i), PARAMS[i].padrao);
}

TEST_F (Programs, OutOfRangeProgramsChangeNothing)
{
    processador.setCurrentProgram (2);
    const float brilho = valor (P_BRILHO);
    for (int indice : { 13, -1, 1000 })
    {
        // 13 is one past the last program, so each of these is ignored and both the program and
        // brilho stay as they were.
        processador.setCurrentProgram (indice);
        EXPECT_EQ (processador.getCurrentProgram(), 2);
        EXPECT_EQ (valor (P_BRILHO), brilho);
    }
}

TEST_F (Programs, PullingTheTrackBringsKeyScaleRhythmsAndMelody)
{
    processador.setCurrentProgram (7);
    parametro (P_IMA, 0.0f);
    // Cleared first so the test can see that the pull itself raises the hand-over flag.
    processador.passosNovos = false;
    processador.puxarFaixa();
    EXPECT_EQ (valor (P_KEY), 5.0f / 11.0f);
    EXPECT_EQ (valor (P_SCALE), 5 * 0.125f);
    EXPECT_EQ (valor (P_PROGRESSAO), 1.0f);
    EXPECT_EQ (valor (P_RITMO_BAIXO), 0.25f);
    EXPECT_EQ (valor (P_ARP_MODO), 1.0f);
    EXPECT_EQ (valor (P_RITMO_BATERIA), 0.5f);
    EXPECT_EQ (valor (P_IMA), 0.0f) << "the magnet belongs to no program";
    EXPECT_EQ (valor (P_GLITCH), 0.25f);
    const auto m = melodia();
    EXPECT_EQ (m, ler ("1 1 8 1 7 1 5 6 1 1 8 1 5 4 3 2"));
    for (const auto& p : m)
        EXPECT_EQ (p.ativo, 1);
    EXPECT_TRUE (processador.passosNovos.load());

    // A second pull on the same program writes the same melody again.
    processador.puxarFaixa();
    EXPECT_EQ (melodia(), m) << "pulling twice gives the same track";
}

TEST_F (Programs, EveryProgramTrackReadsBackThroughTheSelectors)
{
    for (int programa = 0; programa < NUM_PROGRAMAS; ++programa)
    {
        processador.setCurrentProgram (programa);
        processador.puxarFaixa();
        const int32_t* faixa = programa == 0 ? FAIXA_PADRAO : PRESETS[programa - 1].faixa;
        // Each of the six track parameters is turned back into an option index and compared with
        // the table, with program 0 using FAIXA_PADRAO.
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ (indiceSeletor (valor (PARAMETROS_FAIXA[t]), opcoes (PARAMETROS_FAIXA[t])), faixa[t]) << programa;
        EXPECT_EQ (melodia(), ler (programa == 0 ? MELODIA_PADRAO : PRESETS[programa - 1].melodia));
    }
}

TEST_F (Programs, ProgramFoursTiedLowSeventh)
{
    processador.setCurrentProgram (4);
    processador.puxarFaixa();
    const auto m = melodia();
    // Steps 7 and 12 share their first three fields and differ only in the fourth.
    EXPECT_EQ (m[7], (Step { 1, 6, -1, 1 }));
    EXPECT_EQ (m[12], (Step { 1, 6, -1, 0 }));
}

TEST_F (Programs, StateRoundTripsParametersMelodyRecordingAndProgram)
{
    for (int i = 0; i < NUM_PARAMS; ++i)
        parametro (i, float (i + 1) / 29.0f);
    Step passos[16] {};
    for (int i = 0; i < 16; ++i)
        passos[i] = Step { uint8_t (i % 2), int8_t (i - 9), int8_t (i % 3 - 1), uint8_t (i % 4 == 0) };
    processador.escreverPassos (passos);
    // Set off so the copy proves the flag is stored, since a state without gravar turns recording
    // on.
    processador.gravar = false;
    // Selecting a program leaves the melody as written, so the saved steps are still passos.
    processador.setCurrentProgram (11);
    const auto salvo = salvar();

    QuibadorProcessor outro;
    outro.setStateInformation (salvo.getData(), int (salvo.getSize()));
    for (int i = 0; i < NUM_PARAMS; ++i)
        EXPECT_EQ (outro.valores[i]->load(), processador.valores[i]->load()) << PARAMS[i].id;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (outro.passos[i].load(), passos[i]) << i;
    EXPECT_FALSE (outro.gravar.load());
    EXPECT_EQ (outro.getCurrentProgram(), 11);

    // the saved text of the default melody
    QuibadorProcessor novo;
    juce::MemoryBlock m;
    novo.getStateInformation (m);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (m.getData(), int (m.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("state"));
    EXPECT_TRUE (xml->getStringAttribute ("seq").startsWith ("1,4,0,0;0,0,0,0;1,2,0,0;1,0,0,1;"));
    // Each of the 16 steps is written as "a,b,c,d;", which is 8 characters when every field is a
    // single character.
    EXPECT_EQ (xml->getStringAttribute ("seq").length(), 16 * 8);
    EXPECT_TRUE (xml->getStringAttribute ("seq").endsWith (";"));
    EXPECT_EQ (xml->getIntAttribute ("program", -1), 0);

    // saving twice does not duplicate the extra attributes
    novo.setStateInformation (m.getData(), int (m.getSize()));
    juce::MemoryBlock m2;
    novo.getStateInformation (m2);
    EXPECT_EQ (m, m2);
}

TEST_F (Programs, PartialAndMalformedMelodiesChangeOnlyWhatTheyCan)
{
    const auto original = melodia();
    auto xml = xmlSalvo();

    // Only three groups, so steps 0 to 2 change and steps 3 to 15 keep their values.
    xml->setAttribute ("seq", "1,9,0,0;1,8,0,0;1,7,1,1");
    processador.passosNovos = false;
    restaurarXml (*xml);
    auto m = melodia();
    EXPECT_EQ (m[0], (Step { 1, 9, 0, 0 }));
    EXPECT_EQ (m[2], (Step { 1, 7, 1, 1 }));
    for (size_t i = 3; i < 16; ++i)
        EXPECT_EQ (m[i], original[i]);

    xml->setAttribute ("seq", "1,2,3;4,5,6;");
    // The melody is reset first so the next check starts from the original.
    processador.escreverPassos (original.data());
    processador.passosNovos = false;
    restaurarXml (*xml);
    EXPECT_EQ (melodia(), original) << "groups of three change no step";
    EXPECT_TRUE (processador.passosNovos.load()) << "but the hand-over flag is set";

    // In the first group 7 reads as 1, numbers beyond a byte keep their low 8 bits (300 gives 44,
    // -129 gives 127) and x reads as 0; the one-field group "abc" leaves step 1 alone, and the
    // very long last group must not break parsing.
    xml->setAttribute ("seq", "7,300,-129,x;abc;1,a,b,c;" + juce::String::repeatedString ("9", 100000));
    restaurarXml (*xml);
    m = melodia();
    EXPECT_EQ (m[0], (Step { 1, int8_t (300 & 0xff), int8_t (-129 & 0xff), 0 }));
    EXPECT_EQ (m[1], original[1]);
    EXPECT_EQ (m[2], (Step { 1, 0, 0, 0 }));
}

TEST_F (Programs, MissingAndOutOfRangeExtrasGetTheirDefaults)
{
    auto xml = xmlSalvo();
    struct Caso
    {
        const char* program;
        int esperado;
    };
    // read as the framework reads an integer: a "+" is not a sign, and numbers wrap modulo 2^32
    for (const auto& c : { Caso { "40", 12 }, Caso { "-3", 0 }, Caso { "abc", 0 }, Caso { "99999999999999", 12 },
                           Caso { " 7x", 7 }, Caso { "+5", 0 }, Caso { "4294967301", 5 } })
    {
        // Results are kept in 0..12, e.g. 40 becomes 12, -3 becomes 0, and 4294967301 is 2^32 + 5,
        // so it reads as 5.
        xml->setAttribute ("program", c.program);
        restaurarXml (*xml);
        EXPECT_EQ (processador.getCurrentProgram(), c.esperado) << c.program;
    }

    processador.gravar = false;
    // With both extras removed, each falls back to its default: recording on and program 0.
    xml->removeAttribute ("gravar");
    xml->removeAttribute ("program");
    restaurarXml (*xml);
    EXPECT_TRUE (processador.gravar.load()) << "a state without gravar turns recording on";
    EXPECT_EQ (processador.getCurrentProgram(), 0);
}

TEST_F (Programs, HostileStatesNeverBreakTheParameters)
{
    processador.setCurrentProgram (5);
    const auto bom = salvar();
    const auto antes = melodia();
    const float brilho = valor (P_BRILHO);

    // unreadable data changes nothing at all
    processador.passosNovos = false;
    // Null, 7 bytes, half a state and random bytes are all rejected before any value is applied.
    processador.setStateInformation (nullptr, 0);
    processador.setStateInformation (bom.getData(), 7);
    processador.setStateInformation (bom.getData(), int (bom.getSize()) / 2);
    juce::MemoryBlock lixo (4096);
    // A fixed seed gives the same random bytes on every run.
    juce::Random aleatorio (24600);
    aleatorio.fillBitsRandomly (lixo.getData(), lixo.getSize());
    processador.setStateInformation (lixo.getData(), int (lixo.getSize()));
    // The flag stays down, so none of the rejected data reached the melody.
    EXPECT_FALSE (processador.passosNovos.load());
    EXPECT_EQ (processador.getCurrentProgram(), 5);
    EXPECT_EQ (valor (P_BRILHO), brilho);
    EXPECT_EQ (melodia(), antes);

    // absurd values are brought into 0..1
    auto xml = xmlSalvo();
    const char* absurdos[] = { "nan", "inf", "-inf", "1e39", "-5", "7", "texto", "" };
    int i = 0;
    // Gives every child one of the eight bad values in turn, so each kind of bad value is tried on
    // several parameters.
    for (auto* filho : xml->getChildIterator())
        filho->setAttribute ("value", absurdos[i++ % 8]);
    // A second brilho entry with no value, which must not break brilho.
    xml->createNewChildElement ("PARAM")->setAttribute ("id", "brilho");
    restaurarXml (*xml);
    for (int p = 0; p < NUM_PARAMS; ++p)
    {
        EXPECT_TRUE (std::isfinite (valor (p))) << PARAMS[p].id;
        EXPECT_GE (valor (p), 0.0f) << PARAMS[p].id;
        EXPECT_LE (valor (p), 1.0f) << PARAMS[p].id;
    }

    // a tree of another type is accepted and the plug-in keeps working
    juce::XmlElement outro ("outraCoisa");
    // The root tag is not "state", yet the program attribute is still read.
    outro.setAttribute ("program", 3);
    restaurarXml (outro);
    EXPECT_EQ (processador.getCurrentProgram(), 3);
    // After all this, selecting a program still applies its preset, and the result survives a save
    // and a restore into a new processor.
    processador.setCurrentProgram (1);
    EXPECT_EQ (valor (P_BRILHO), PRESETS[0].som[P_BRILHO]);
    const auto depois = salvar();
    QuibadorProcessor copia;
    copia.setStateInformation (depois.getData(), int (depois.getSize()));
    EXPECT_EQ (copia.valores[P_BRILHO]->load(), PRESETS[0].som[P_BRILHO]);
}
