// What a hostile or unusual host can throw at the plug-in: every rate and block size, a transport that
// jumps and lies, random MIDI of every kind, and saved states that are damaged or made up.
#include "Gravacao.h"
#include "PluginFixture.h"

#include "processor/Parametros.h"
#include "processor/Programas.h"

#include <cmath>
#include <limits>

using namespace quibador;

namespace
{
// Every sample finite and within ±1; returns the largest magnitude seen from `de` on.
float verificarAudio (const juce::AudioBuffer<float>& audio, int de = 0)
{
    // Stops at the first bad sample, so a broken buffer gives one failure instead of one per
    // sample. The peak is counted only from sample `de` on, so a quiet start is not mistaken for
    // silence.
    float maior = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float x = audio.getSample (c, i);
            EXPECT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f) << "channel " << c << " sample " << i << ": " << x;
            if (! (std::isfinite (x) && std::abs (x) <= 1.0f))
                return maior;
            if (i >= de)
                maior = std::max (maior, std::abs (x));
        }
    return maior;
}

void verificarPublicados (QuibadorProcessor& p)
{
    // Published positions may be -1. The step indices stay within 0..15, the sixteen steps of a
    // pattern.
    EXPECT_GE (p.compasso.load(), -1);
    EXPECT_GE (p.passoAtual.load(), -1);
    EXPECT_LE (p.passoAtual.load(), 15);
    EXPECT_GE (p.passoMelodia.load(), -1);
    EXPECT_LE (p.passoMelodia.load(), 15);
    EXPECT_GE (p.secao.load(), -1);
    EXPECT_LE (p.secao.load(), 4);
    EXPECT_TRUE (std::isfinite (p.nivel.load()));
    EXPECT_TRUE (std::isfinite (p.envMelodia.load()));
    // Every stored parameter value is normalised to [0, 1].
    for (int i = 0; i < NUM_PARAMS; ++i)
    {
        const float v = p.valores[i]->load();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << PARAMS[i].id << " = " << v;
    }
    EXPECT_GE (p.getCurrentProgram(), 0);
    EXPECT_LT (p.getCurrentProgram(), NUM_PROGRAMAS);
}

// 8 rates × 6 block settings × 2 channel counts give the 96 renders counted below.
constexpr double TAXAS[] = { 8000, 22050, 44100, 48000, 88200, 96000, 192000, 384000 };
constexpr int BLOCOS[] = { 1, 7, 64, 512, 4096, 0 }; // 0: a different size every block, 0 included
} // namespace

TEST (Robustness, EveryRateBlockSizeAndBus)
{
    int renders = 0;
    for (const double taxa : TAXAS)
        for (const int bloco : BLOCOS)
            for (const int canais : { 2, 1 })
            {
                QuibadorProcessor p;
                // The fourth argument sets the bus width, so the mono case (1) runs beside stereo.
                HostOffline host (p, taxa, 4096, canais);
                host.bpm = 240.0;
                host.tocando = true;
                // At 240 bpm a beat lasts 0.25 s, so 0.75 s is three beats, which is 36000 samples
                // at 48000 Hz.
                const int total = int (taxa * 0.75); // three beats
                juce::AudioBuffer<float> audio (canais, total);
                // The seed comes from the rate and block setting, so each case draws the same
                // varying sizes on every run.
                juce::Random sorteio (int (taxa) + bloco);
                if (bloco == 0)
                    host.renderizarVariando (audio, 0, total, sorteio, 700);
                else
                    host.renderizar (audio, 0, total, bloco);
                // The peak is taken from the end of the first beat on.
                const float pico = verificarAudio (audio, total / 3);
                EXPECT_GT (pico, 0.02f) << taxa << " Hz, block " << bloco << ", " << canais << " channels: silent";
                verificarPublicados (p);
                ++renders;
            }
    EXPECT_EQ (renders, 96);
}

TEST (Robustness, PrepareAgainMidStreamWithAnotherRate)
{
    QuibadorProcessor p;
    juce::AudioBuffer<float> audio (2, 48000);
    {
        // The first host is scoped, so it is gone before the loop's hosts prepare the same
        // processor again.
        HostOffline host (p, 44100.0, 512);
        host.tocando = true;
        host.renderizar (audio, 0, 22050, 512);
    }
    // Step 0 gets Step { 1, 3, 0, 0 }, and the other fifteen are value-initialised.
    p.escreverPassos (std::array<Step, 16> { Step { 1, 3, 0, 0 } }.data());
    p.definirSaidaMidi (true);
    std::vector<int> notas;
    for (const double taxa : { 96000.0, 8000.0, 384000.0, 48000.0 })
    {
        // Each pass prepares the same processor at a new rate with 300-sample blocks, keeping its
        // pattern and MIDI-output setting.
        HostOffline host (p, taxa, 300);
        host.ppq = 2.0;
        host.tocando = true;
        host.renderizar (audio, 0, 48000, 300);
        EXPECT_GT (verificarAudio (audio, 24000), 0.02f) << taxa;
        // The engine's own rate: nothing outside shows it but pitches and times, measured elsewhere.
        EXPECT_EQ (p.motor.sampleRate, float (taxa));

        // The melody survives a new rate: its one note, on step 0 (position 8), a quarter after 7.75.
        host.ppq = 7.75;
        Gravacao g;
        // Records half a second from ppq 7.75. The note at position 8 must start taxa / 8 samples
        // in, for example 6000 at 48000 Hz and 1000 at 8000 Hz.
        g.tocar (host, int (taxa / 2.0), 300);
        const auto melodia = g.ligadas (PARTE_MELODIA);
        ASSERT_EQ (melodia.size(), 1u) << taxa;
        EXPECT_EQ (melodia[0].amostra, int64_t (taxa / 8.0)) << taxa;
        notas.push_back (melodia[0].nota);
    }
    // The recorded pitch must not depend on the rate.
    EXPECT_EQ (notas, std::vector<int> (4, notas.front())) << "the same note at every rate";
    verificarPublicados (p);
}

TEST (Robustness, HostileTransport)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, negative, NaN, infinite, huge and subnormal tempos.
    const double tempos[] = { 0.0, 1.0, 1000.0, 120.0, 29.0, 301.0, nan, inf, -inf, -120.0, 1e9, 1e300, 4e-300 };
    // Negative, NaN, infinite, huge and fractional positions.
    const double posicoes[] = { 0.0, -4.0, -0.001, 3.999, 1e9, -1e9, 1e15, -1e300, nan, inf, 7.25, 1000.5 };
    for (const double taxa : { 8000.0, 48000.0 })
    {
        QuibadorProcessor p;
        p.definirParametro (P_ARRANJO, 1.0f);
        p.definirParametro (P_GLITCH, 0.7f);
        HostOffline host (p, taxa, 1024);
        juce::Random sorteio (7);
        juce::AudioBuffer<float> audio (2, 1024);
        for (int b = 0; b < 4000; ++b)
        {
            // Choices 0 to 4 each change one transport field, and 5 to 9 leave the transport as it
            // was, so about half the blocks keep the previous state.
            const int escolha = sorteio.nextInt (10);
            if (escolha == 0)
                host.ppq = posicoes[sorteio.nextInt (int (std::size (posicoes)))];
            else if (escolha == 1)
                host.bpm = tempos[sorteio.nextInt (int (std::size (tempos)))];
            else if (escolha == 2)
                host.tocando = ! host.tocando;
            else if (escolha == 3)
                host.comPosicao = ! host.comPosicao;
            else if (escolha == 4)
                host.ppq += sorteio.nextDouble() * 8.0 - 4.0; // back and forth
            // Sizes from 0 to 1024, so empty blocks occur as well.
            const int n = sorteio.nextInt (1025);
            // Refers to the first n samples of audio's channels without allocating, so each block
            // reuses the same memory.
            juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, n);
            juce::MidiBuffer midi;
            if (sorteio.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, sorteio.nextInt (128), juce::uint8 (99)), sorteio.nextInt (n + 1));
            host.processar (vista, midi);
            // HasFailure also catches failures raised inside verificarAudio, so the run stops at
            // the first bad block and prints the transport that led to it.
            if (verificarAudio (vista) > 1.0f || ::testing::Test::HasFailure())
                FAIL() << "block " << b << " ppq " << host.ppq << " bpm " << host.bpm;
            Evento e;
            // Reads out every event the processor queued during the block.
            while (p.lerEvento (e)) {}
        }
        verificarPublicados (p);
        for (const auto& passo : p.passos)
        {
            // Whatever the transport did, each step's scale degree stays within -7..14.
            EXPECT_GE (passo.load().grau, -7);
            EXPECT_LE (passo.load().grau, 14);
        }
    }
}

TEST (Robustness, HostileMidi)
{
    QuibadorProcessor p;
    HostOffline host (p, 48000.0, 512);
    host.tocando = true;
    juce::Random sorteio (24600);
    juce::AudioBuffer<float> audio (2, 512);
    for (int b = 0; b < 3000; ++b)
    {
        const int n = sorteio.nextInt (513);
        juce::MidiBuffer midi;
        for (int e = sorteio.nextInt (12); e > 0; --e)
        {
            // Positions range up to n + 599, well past the block's end.
            const int pos = sorteio.nextInt (n + 600); // at and beyond the block's end
            const int canal = 1 + sorteio.nextInt (16);
            // Half the notes are the extremes 0 or 127.
            const int nota = sorteio.nextBool() ? (sorteio.nextBool() ? 0 : 127) : sorteio.nextInt (128);
            juce::MidiMessage m;
            switch (sorteio.nextInt (11))
            {
                case 0: m = juce::MidiMessage::noteOn (canal, nota, juce::uint8 (sorteio.nextInt (128))); break;
                case 1: m = juce::MidiMessage::noteOff (canal, nota); break;
                case 2: m = juce::MidiMessage::controllerEvent (canal, sorteio.nextInt (128), sorteio.nextInt (128)); break;
                case 3: m = juce::MidiMessage::programChange (canal, sorteio.nextInt (128)); break;
                case 4: m = juce::MidiMessage::pitchWheel (canal, sorteio.nextInt (16384)); break;
                case 5: m = juce::MidiMessage::aftertouchChange (canal, nota, sorteio.nextInt (128)); break;
                case 6: m = juce::MidiMessage::channelPressureChange (canal, sorteio.nextInt (128)); break;
                case 7: m = juce::MidiMessage::allNotesOff (canal); break;
                case 8:
                {
                    // System-exclusive data of 1 to 2000 bytes, each below 128.
                    std::vector<juce::uint8> dados (size_t (1 + sorteio.nextInt (2000)));
                    for (auto& d : dados)
                        d = juce::uint8 (sorteio.nextInt (128));
                    m = juce::MidiMessage::createSysExMessage (dados.data(), int (dados.size()));
                    break;
                }
                case 9: m = juce::MidiMessage (0xf8); break; // clock
                default: m = juce::MidiMessage::songPositionPointer (sorteio.nextInt (16384)); break;
            }
            midi.addEvent (m, pos);
        }
        // raw bytes as a broken host might pack them: short, long, running status
        const juce::uint8 lixo[] = { juce::uint8 (0x80 + sorteio.nextInt (128)), juce::uint8 (sorteio.nextInt (256)) };
        midi.addEvent (lixo, 1 + sorteio.nextInt (2), sorteio.nextInt (n + 1));
        juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, n);
        host.processar (vista, midi);
        verificarAudio (vista);
        if (::testing::Test::HasFailure())
            FAIL() << "block " << b;
        Evento e;
        while (p.lerEvento (e)) {}
    }
    // More than 100 recordings show that the random notes did reach the recorder.
    EXPECT_GT (p.contGravado.load(), 100);
    // After all that, a plain note is still organised and recorded, once.
    {
        juce::MidiBuffer silencio;
        // All-notes-off on every channel releases anything still held, so the note below is the
        // only one sounding.
        for (int canal = 1; canal <= 16; ++canal)
            silencio.addEvent (juce::MidiMessage::allNotesOff (canal), 0);
        host.processar (audio, silencio);
        const int32_t antes = p.contGravado.load();
        juce::MidiBuffer nota;
        nota.addEvent (juce::MidiMessage::noteOn (1, 64, juce::uint8 (100)), 0);
        nota.addEvent (juce::MidiMessage::noteOff (1, 64), 400);
        host.processar (audio, nota);
        // Exactly one recording for one note-on and note-off pair, 400 samples apart.
        EXPECT_EQ (p.contGravado.load(), antes + 1);
    }
    verificarPublicados (p);
    for (const auto& passo : p.passos)
    {
        const auto s = passo.load();
        EXPECT_GE (s.grau, -7);
        EXPECT_LE (s.grau, 14);
        // Each step's octave stays within -1..1.
        EXPECT_GE (s.oitava, -1);
        EXPECT_LE (s.oitava, 1);
    }
}

class HostileState : public PluginFixture
{
protected:
    juce::MemoryBlock salvar()
    {
        juce::MemoryBlock m;
        processador.getStateInformation (m);
        return m;
    }

    static juce::MemoryBlock emBinario (const juce::String& xmlTexto)
    {
        // the framework's block layout: magic number, text length, UTF-8 text
        juce::MemoryOutputStream saida;
        saida.writeInt (0x21324356);
        // The length counts the terminating null byte, which the next line writes too.
        saida.writeInt (int (xmlTexto.getNumBytesAsUTF8()) + 1);
        saida.write (xmlTexto.toRawUTF8(), xmlTexto.getNumBytesAsUTF8() + 1);
        return saida.getMemoryBlock();
    }

    // Restores, then checks the plug-in still works and is sane. Returns whether anything changed.
    bool restaurarEVerificar (const juce::MemoryBlock& dados)
    {
        // A state is saved before the restore, and the return value compares the bytes of that
        // save with the one taken after the restore.
        const auto antes = salvar();
        processador.setStateInformation (dados.getData(), int (dados.getSize()));
        verificarPublicados (processador);
        // Renders a 64-sample block from the fixture, and the next line checks those samples.
        bloco (64);
        verificarAudio (juce::AudioBuffer<float> (audio.getArrayOfWritePointers(), 2, 64));
        return salvar() != antes;
    }
};

TEST_F (HostileState, RandomBytesAndTruncatedStatesChangeNothing)
{
    // The reference state is program 6 after puxarFaixa.
    processador.setCurrentProgram (6);
    processador.puxarFaixa();
    const auto bom = salvar();
    juce::Random sorteio (1);
    for (int i = 0; i < 2000; ++i)
    {
        juce::MemoryBlock lixo (size_t (sorteio.nextInt (3000)));
        sorteio.fillBitsRandomly (lixo.getData(), lixo.getSize());
        // Half the blocks start with the four-byte magic, so the reader goes past its first check
        // into the length and text.
        if (i % 2 == 0 && lixo.getSize() > 8)
        {
            lixo[0] = 'V';
            lixo[1] = 'C';
            lixo[2] = '2';
            lixo[3] = '!'; // the framework's magic number
        }
        EXPECT_FALSE (restaurarEVerificar (lixo)) << "random block " << i;
    }
    // Every prefix of the good state, from empty up to one byte short, must be refused without any
    // change.
    for (size_t n = 0; n < bom.getSize(); ++n)
    {
        const juce::MemoryBlock cortado (bom.getData(), n);
        EXPECT_FALSE (restaurarEVerificar (cortado)) << "truncated to " << n;
    }

    // the same check sees a change when there is one: the whole state, restored over another program
    processador.setCurrentProgram (2);
    EXPECT_TRUE (restaurarEVerificar (bom)) << "a whole state restored over another must change it";
    // The whole state round-trips byte for byte.
    EXPECT_EQ (salvar(), bom);
}

TEST_F (HostileState, BitFlippedStatesNeverBreakThePlugin)
{
    processador.setCurrentProgram (9);
    const auto bom = salvar();
    juce::Random sorteio (2);
    for (int i = 0; i < 3000; ++i)
    {
        auto estragado = bom;
        // Flips 1 to 8 random bits anywhere in a copy of the good state.
        for (int f = 1 + sorteio.nextInt (8); f > 0; --f)
        {
            const auto byte = size_t (sorteio.nextInt (int (estragado.getSize())));
            estragado[byte] = char (estragado[byte] ^ (1 << sorteio.nextInt (8)));
        }
        // The return value is ignored: a flipped state may change settings, and only the sanity
        // checks count here.
        restaurarEVerificar (estragado);
        if (HasFailure())
            FAIL() << "flipped state " << i;
        // Restores the good state each time, so the damage does not build up from one iteration to
        // the next.
        processador.setStateInformation (bom.getData(), int (bom.getSize()));
    }
}

TEST_F (HostileState, MadeUpXmlIsReadSafely)
{
    // The saved state as XML, written on one line without a header, is the text that the cases
    // edit.
    auto xml = juce::AudioProcessor::getXmlFromBinary (salvar().getData(), int (salvar().getSize()));
    ASSERT_NE (xml, nullptr);
    const auto texto = [] (const juce::XmlElement& e) { return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()); };
    const auto base = texto (*xml);

    // Cases include huge or out-of-range numbers, NaN, unknown or empty ids, wrong root tags, deep
    // nesting, unterminated tags, control characters, empty text and text that is not XML.
    const juce::String casos[] = {
        base.replace ("seq=\"", "seq=\"" + juce::String::repeatedString ("1,2,3,4;", 200000)),
        base.replace ("seq=\"", "seq=\"" + juce::String::repeatedString ("9", 1000000)),
        base.replace ("program=\"0\"", "program=\"99999999999999999999999999\""),
        base.replace ("program=\"0\"", "program=\"-99999999999999999999999999\""),
        base.replace ("gravar=\"1\"", "gravar=\"99999999999999999999999\""),
        base.replace ("value=\"0.7\"", "value=\"1e999999\""),
        base.replace ("value=\"0.7\"", "value=\"-nan\""),
        base.replace ("value=\"0.7\"", "value=\"0x7fffffff\""),
        base.replace ("<PARAM", "<PARAM id=\"bateria\" value=\"0.1\"/><PARAM"),
        base.replace ("id=\"volume\"", "id=\"\""),
        base.replace ("seq=\"", "seq=\"99999999999999999999,-99999999999999999999,2147483648,1;"),
        "<state><PARAM/><PARAM id=\"key\"/><PARAM value=\"0.3\"/></state>",
        "<outra program=\"3\"><PARAM id=\"drive\" value=\"0.9\"><filho/></PARAM></outra>",
        "<state>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</state>",
        juce::String::repeatedString ("<a>", 100000),
        "<state seq=\"&#0;&#1;\" program=\"&lt;\"/>",
        // a processing instruction followed by text inside an element: the framework's reader never returns
        base.replace ("<PARAM", "<?x?>texto<PARAM"),
        // an entity that is not XML's own (the framework's reader takes it as external)
        base.replace ("seq=\"", "seq=\"&<x;"),
        // an attribute named twice; an exponent longer than any number's
        base.replace ("value=\"0.7\"", "value=\"0.1\" value=\"0.9\""),
        base.replace ("value=\"0.7\"", "value=\"0.7e8888888888\""),
        "not xml at all",
        "",
    };
    for (const auto& caso : casos)
    {
        restaurarEVerificar (emBinario (caso));
        if (HasFailure())
            FAIL() << caso.substring (0, 200);
    }

    // Once all the cases have run, a well-formed state with another root tag must still be
    // applied.
    restaurarEVerificar (emBinario ("<outra program=\"3\"><PARAM id=\"drive\" value=\"0.9\"/></outra>"));
    EXPECT_EQ (processador.valores[P_DRIVE]->load(), 0.9f) << "a tree of another type is still read";
    EXPECT_EQ (processador.getCurrentProgram(), 3);
}

// A restored state that lacks a parameter's value, or the parameter, gives it its default, and the next save
// writes every parameter with a value (the framework writes back only values that change, so a value
// missing once stayed missing, and the parameter's sound was then whatever the instance had).
TEST_F (HostileState, ARestoredStateGivesEveryParameterAValueAndSavesIt)
{
    processador.setCurrentProgram (6);
    // drive has no value, pad's value is not a number, and every other parameter is absent, so
    // only eco keeps a value.
    restaurarEVerificar (emBinario ("<state program=\"2\"><PARAM id=\"drive\"/><PARAM id=\"eco\" value=\"0.25\"/>"
                                    "<PARAM id=\"pad\" value=\"nan\"/></state>"));
    for (int i = 0; i < NUM_PARAMS; ++i)
        EXPECT_EQ (valor (i), i == P_ECO ? 0.25f : PARAMS[i].padrao) << PARAMS[i].id;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (salvar().getData(), int (salvar().getSize()));
    ASSERT_NE (xml, nullptr);
    int comValor = 0;
    // Counts the saved PARAM elements that carry a value, which must be one per parameter.
    for (const auto* p : xml->getChildWithTagNameIterator ("PARAM"))
        comValor += p->hasAttribute ("value") ? 1 : 0;
    EXPECT_EQ (comValor, NUM_PARAMS);

    // A state naming an attribute twice is damaged: it changes nothing (the framework read one value and
    // saved the other).
    EXPECT_FALSE (restaurarEVerificar (emBinario ("<state><PARAM id=\"drive\" value=\"0.8\" value=\"0.5\"/></state>")));

    // The same state read into another instance gives the same parameters.
    QuibadorProcessor outro;
    // Starting from program 9 ensures the match below comes from the restored state and not from
    // an instance that was already equal.
    outro.setCurrentProgram (9);
    outro.setStateInformation (salvar().getData(), int (salvar().getSize()));
    for (int i = 0; i < NUM_PARAMS; ++i)
        EXPECT_EQ (outro.valores[i]->load(), valor (i)) << PARAMS[i].id;
}
