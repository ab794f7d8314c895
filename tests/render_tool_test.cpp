#include "../tools/render/Render.h"
#include "../tools/host/HostOffline.h"
#include "../source/processor/QuibadorProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
struct Resultado
{
    int codigo;
    std::string saida, erro;
};

Resultado render (const juce::StringArray& args)
{
    std::ostringstream saida, erro;
    const int codigo = executarRender (args, saida, erro);
    return { codigo, saida.str(), erro.str() };
}

class RenderTool : public testing::Test
{
protected:
    juce::TemporaryFile pasta { "quibador-render-test" };
    juce::File dir;

    void SetUp() override
    {
        dir = pasta.getFile();
        ASSERT_TRUE (dir.createDirectory());
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::String caminho (const char* nome) const { return dir.getChildFile (nome).getFullPathName(); }

    // Leaves nothing behind but the files named.
    juce::StringArray arquivos() const
    {
        juce::StringArray nomes;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
            nomes.add (f.getFileName());
        nomes.sort (false);
        return nomes;
    }

    juce::File midi (const juce::String& nome, std::initializer_list<std::pair<double, int>> notas)
    {
        juce::MidiMessageSequence faixa;
        for (const auto& [seminima, nota] : notas)
        {
            faixa.addEvent (juce::MidiMessage::noteOn (1, nota, juce::uint8 (100)), seminima * 960.0);
            faixa.addEvent (juce::MidiMessage::noteOff (1, nota), seminima * 960.0 + 200.0);
        }
        juce::MidiFile arquivo;
        arquivo.setTicksPerQuarterNote (960);
        arquivo.addTrack (faixa);
        auto f = dir.getChildFile (nome);
        juce::FileOutputStream saida (f);
        arquivo.writeTo (saida);
        return f;
    }
};
} // namespace

TEST_F (RenderTool, BadArgumentsAreRejectedClearlyAndWriteNothing)
{
    const auto out = caminho ("x.wav");
    struct Caso
    {
        juce::StringArray args;
        const char* mensagem;
    };
    const Caso casos[] = {
        { { "--out", out, "--program", "13" }, "--program" },
        { { "--out", out, "--program", "abc" }, "--program" },
        { { "--out", out, "--bars", "0" }, "--bars" },
        { { "--out", out, "--tempo", "nan" }, "--tempo" },
        { { "--out", out, "--tempo", "0" }, "--tempo" },
        { { "--out", out, "--tempo", "1e8888888888" }, "--tempo" }, // an exponent no integer holds
        { { "--out", out, "--tempo", "12-0" }, "--tempo" },
        { { "--out", out, "--rate", "1000" }, "--rate" },
        { { "--out", out, "--block", "-1" }, "--block" },
        { { "--out", out, "--arrangement", "radio" }, "loop or song" },
        { { "--out", out, "--record", "maybe" }, "on or off" },
        { { "--out", out, "--bogus" }, "unknown option" },
        { { "--out", out, "--tail" }, "needs a value" },
        { { "--program", "3" }, "no output file" },
        { { "--out", out, "--bars", "1024", "--tempo", "1", "--rate", "384000" }, "too long" },
    };
    for (const auto& c : casos)
    {
        const auto r = render (c.args);
        EXPECT_NE (r.codigo, 0) << c.args.joinIntoString (" ");
        EXPECT_NE (r.erro.find (c.mensagem), std::string::npos) << r.erro;
    }
    EXPECT_TRUE (arquivos().isEmpty());
}

// Arguments as main gets them: one that is not valid UTF-8
// is refused with exit status 2, where converting it read and wrote past the framework's buffer.
TEST_F (RenderTool, ArgumentsThatAreNotUtf8AreRefused)
{
    const char* bons[] = { "quibador-render", "--out", "m\xc3\xbasica \xf0\x9f\x8e\xb5.wav" };
    std::ostringstream erro;
    const auto lidos = argumentosDeArgv (3, bons, erro);
    ASSERT_TRUE (lidos.has_value());
    ASSERT_EQ (lidos->size(), 2);
    EXPECT_EQ ((*lidos)[0], "--out");
    EXPECT_EQ ((*lidos)[1], juce::String::fromUTF8 ("m\xc3\xbasica \xf0\x9f\x8e\xb5.wav"));
    EXPECT_TRUE (erro.str().empty());

    // a continuation byte first, a sequence cut short, an overlong form (which the framework's own check
    // lets through), a surrogate, a code point past U+10FFFF
    for (const char* ruim : { "\x80off--block", "--out=\xc3", "\xf0\x9f\x8e", "\xe0\x80\x80--record", "\xed\xa0\x80", "\xf4\x90\x80\x80" })
    {
        const char* argv[] = { "quibador-render", "--out", ruim };
        std::ostringstream mensagem;
        EXPECT_FALSE (argumentosDeArgv (3, argv, mensagem).has_value()) << ruim;
        EXPECT_NE (mensagem.str().find ("argument 2 is not valid UTF-8"), std::string::npos) << mensagem.str();
    }
}

TEST_F (RenderTool, MissingOrMalformedMidiAndUnwritableOutputsFail)
{
    auto r = render ({ "--out", caminho ("a.wav"), "--midi", caminho ("none.mid") });
    EXPECT_EQ (r.codigo, 1);
    EXPECT_NE (r.erro.find ("not found"), std::string::npos);

    dir.getChildFile ("lixo.mid").replaceWithText ("MThd but not really a MIDI file");
    r = render ({ "--out", caminho ("a.wav"), "--midi", caminho ("lixo.mid") });
    EXPECT_EQ (r.codigo, 1);
    EXPECT_NE (r.erro.find ("not a readable standard MIDI file"), std::string::npos);

    r = render ({ "--out", dir.getChildFile ("no/such/dir/a.wav").getFullPathName(), "--bars", "1" });
    EXPECT_EQ (r.codigo, 1);
    EXPECT_NE (r.erro.find ("cannot write"), std::string::npos);

    r = render ({ "--out", dir.getFullPathName(), "--bars", "1" });
    EXPECT_EQ (r.codigo, 1);

    EXPECT_EQ (arquivos(), juce::StringArray ("lixo.mid"));
}

TEST_F (RenderTool, WritesAStereoWavOfTheBarsAndTail)
{
    const auto r = render ({ "--out", caminho ("loop.wav"), "--bars", "2", "--tempo", "120", "--rate", "44100",
                             "--tail", "0.5", "--block", "100", "--program", "3", "--pull" });
    ASSERT_EQ (r.codigo, 0) << r.erro;
    EXPECT_NE (r.saida.find ("wrote"), std::string::npos);
    EXPECT_EQ (arquivos(), juce::StringArray ("loop.wav"));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> leitor (
        wav.createReaderFor (new juce::FileInputStream (dir.getChildFile ("loop.wav")), true));
    ASSERT_NE (leitor, nullptr);
    EXPECT_EQ (leitor->numChannels, 2u);
    EXPECT_EQ (leitor->sampleRate, 44100.0);
    EXPECT_EQ (leitor->bitsPerSample, 24u);
    EXPECT_EQ (leitor->lengthInSamples, 2 * 4 * 22050 + 22050);
}

TEST_F (RenderTool, SameArgumentsGiveTheSameFileAlsoWithAMidiFile)
{
    const auto notas = midi ("notas.mid", { { 0.0, 60 }, { 1.5, 64 }, { 2.75, 67 } });
    const juce::StringArray comum { "--bars", "1", "--tail", "0.2", "--midi", notas.getFullPathName() };
    auto a = comum;
    a.addArray (juce::StringArray { "--out", caminho ("a.wav") });
    auto b = comum;
    b.addArray (juce::StringArray { "--out", caminho ("b.wav") });
    ASSERT_EQ (render (a).codigo, 0);
    ASSERT_EQ (render (b).codigo, 0);
    juce::MemoryBlock da, db;
    dir.getChildFile ("a.wav").loadFileAsData (da);
    dir.getChildFile ("b.wav").loadFileAsData (db);
    EXPECT_GT (da.getSize(), 44u);
    EXPECT_EQ (da, db);

    // the notes are heard: without them the file differs
    auto semNotas = juce::StringArray { "--bars", "1", "--tail", "0.2", "--out", caminho ("s.wav") };
    ASSERT_EQ (render (semNotas).codigo, 0);
    juce::MemoryBlock ds;
    dir.getChildFile ("s.wav").loadFileAsData (ds);
    EXPECT_EQ (ds.getSize(), da.getSize());
    EXPECT_NE (ds, da);

    // an existing file is replaced whole
    dir.getChildFile ("c.wav").replaceWithText (juce::String::repeatedString ("x", 10000000));
    auto c = comum;
    c.addArray (juce::StringArray { "--out", caminho ("c.wav") });
    ASSERT_EQ (render (c).codigo, 0);
    juce::MemoryBlock dc;
    dir.getChildFile ("c.wav").loadFileAsData (dc);
    EXPECT_EQ (dc, da);
}

TEST_F (RenderTool, VersionIsTheProjectsAndDashOIsTheOutput)
{
    auto r = render ({ "--version" });
    EXPECT_EQ (r.codigo, 0);
    EXPECT_EQ (r.saida, std::string ("quibador-render ") + QUIBADOR_VERSAO_PROJETO + "\n");

    r = render ({ "--bars", "1", "--tail", "0", "-o", caminho ("curto.wav") });
    ASSERT_EQ (r.codigo, 0) << r.erro;
    EXPECT_EQ (arquivos(), juce::StringArray ("curto.wav"));
}

// A write that fails half-way (here the process's file size limit, which makes write() fail with EFBIG as a
// full disk makes it fail with ENOSPC) is reported, and neither the temporary file nor a partial WAV stays.
TEST_F (RenderTool, AWriteErrorMidRenderLeavesNoFile)
{
    rlimit antes {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &antes), 0);
    const auto sinal = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limite = antes;
    limite.rlim_cur = 256 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limite), 0);
    const auto r = render ({ "--bars", "8", "--tail", "0", "--rate", "22050", "-o", caminho ("grande.wav") });
    setrlimit (RLIMIT_FSIZE, &antes);
    std::signal (SIGXFSZ, sinal);

    EXPECT_EQ (r.codigo, 1);
    EXPECT_NE (r.erro.find ("writing " + caminho ("grande.wav").toStdString() + " failed"), std::string::npos) << r.erro;
    EXPECT_TRUE (arquivos().isEmpty()) << arquivos().joinIntoString (" ");
}

// Devices, pipes and folders given as the output are never replaced.
TEST_F (RenderTool, OnlyARegularFileIsReplaced)
{
    auto r = render ({ "--bars", "1", "--tail", "0", "-o", "/dev/null" });
    EXPECT_EQ (r.codigo, 1);
    EXPECT_NE (r.erro.find ("not a regular file"), std::string::npos) << r.erro;
    struct stat st = {};
    ASSERT_EQ (stat ("/dev/null", &st), 0);
    EXPECT_TRUE (S_ISCHR (st.st_mode));

    r = render ({ "--bars", "1", "--tail", "0", "-o", dir.getFullPathName() });
    EXPECT_EQ (r.codigo, 1);
    EXPECT_NE (r.erro.find ("it is a folder"), std::string::npos) << r.erro;
    EXPECT_TRUE (arquivos().isEmpty());
}

// --midi-out: alone it makes only the MIDI file; with --out both, and the player's notes from --midi are in
// the melody track as they are in the sound; a bad path or the same file twice fails and writes nothing.
TEST_F (RenderTool, MidiOutAloneOrWithTheWav)
{
    const auto notasDaMelodia = [] (const juce::File& f) {
        juce::FileInputStream entrada (f);
        juce::MidiFile midi;
        EXPECT_TRUE (midi.readFrom (entrada, false));
        int n = 0;
        for (const auto* e : *midi.getTrack (4)) // conductor, drums, bass, arpeggio, melody
            n += e->message.isNoteOn();
        return n;
    };
    const juce::StringArray comum { "--bars", "2", "--tail", "0.2", "--record", "off" };

    auto so = comum;
    so.addArray (juce::StringArray { "--midi-out", caminho ("so.mid") });
    auto r = render (so);
    ASSERT_EQ (r.codigo, 0) << r.erro;
    EXPECT_NE (r.saida.find ("MELODIA"), std::string::npos) << r.saida;
    EXPECT_EQ (arquivos(), juce::StringArray ("so.mid"));

    // The player plays three notes while the song plays: heard, and in the file.
    const auto tocadas = midi ("tocadas.mid", { { 0.25, 61 }, { 1.25, 64 }, { 3.25, 67 } });
    auto ambos = comum;
    ambos.addArray (juce::StringArray { "--midi", tocadas.getFullPathName(), "-o", caminho ("a.wav"), "--midi-out", caminho ("a.mid") });
    r = render (ambos);
    ASSERT_EQ (r.codigo, 0) << r.erro;
    EXPECT_EQ (arquivos(), juce::StringArray ({ "a.mid", "a.wav", "so.mid", "tocadas.mid" }));
    EXPECT_EQ (notasDaMelodia (dir.getChildFile ("a.mid")), notasDaMelodia (dir.getChildFile ("so.mid")) + 3);

    struct Caso
    {
        juce::StringArray args;
        const char* mensagem;
        int codigo;
    };
    const Caso casos[] = {
        { { "--midi-out", dir.getChildFile ("no/such/x.mid").getFullPathName() }, "cannot write", 1 },
        { { "-o", caminho ("b.wav"), "--midi-out", dir.getChildFile ("no/such/x.mid").getFullPathName() }, "cannot write", 1 },
        { { "-o", caminho ("c.wav"), "--midi-out", caminho ("c.wav") }, "same file", 2 },
        { { "--midi-out", "/dev/null" }, "not a regular file", 1 },
    };
    for (const auto& c : casos)
    {
        auto args = comum;
        args.addArray (c.args);
        r = render (args);
        EXPECT_EQ (r.codigo, c.codigo) << c.args.joinIntoString (" ");
        EXPECT_NE (r.erro.find (c.mensagem), std::string::npos) << r.erro;
    }
    EXPECT_EQ (arquivos(), juce::StringArray ({ "a.mid", "a.wav", "so.mid", "tocadas.mid" }));
}

namespace
{
juce::AudioBuffer<float> lerWav (const juce::File& f, double& taxa)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> leitor (wav.createReaderFor (new juce::FileInputStream (f), true));
    if (leitor == nullptr)
        return {};
    taxa = leitor->sampleRate;
    juce::AudioBuffer<float> audio (2, int (leitor->lengthInSamples));
    leitor->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// RMS over both channels of [de, ate), in dBFS.
double nivelDb (const juce::AudioBuffer<float>& audio, int de, int ate)
{
    double soma = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = de; i < ate; ++i)
            soma += double (audio.getSample (c, i)) * double (audio.getSample (c, i));
    return 10.0 * std::log10 (soma / (2.0 * (ate - de)) + 1e-30);
}

// The floor of a machine that never played: program `programa` with its track pulled, stopped, two
// seconds in, one second measured.
double pisoDb (int programa)
{
    QuibadorProcessor p;
    p.setCurrentProgram (programa);
    p.puxarFaixa();
    HostOffline host (p, 48000.0, 512);
    juce::AudioBuffer<float> audio (2, 3 * 48000);
    host.renderizar (audio, 0, audio.getNumSamples(), 512);
    return nivelDb (audio, 2 * 48000, 3 * 48000);
}
} // namespace

// The demo song with the automatic tail: it ends with its echo and reverb died away, on the stopped
// machine's tape hiss, and no later than a second after that point; "--tail 3" keeps its fixed length and
// the same samples.
TEST_F (RenderTool, AutomaticTailEndsOnTheStoppedMachinesFloor)
{
    // The hiss: about -73 dBFS with the default sound, lower with program 1's tape.
    EXPECT_NEAR (pisoDb (0), -73.3, 0.5);
    const double piso = pisoDb (1);
    EXPECT_NEAR (piso, -77.2, 0.5);

    const juce::StringArray demo { "--program", "1", "--pull", "--arrangement", "song" };
    auto a = demo;
    a.addArray (juce::StringArray { "-o", caminho ("auto.wav") });
    auto r = render (a);
    ASSERT_EQ (r.codigo, 0) << r.erro;
    auto b = demo;
    b.addArray (juce::StringArray { "--tail", "3", "-o", caminho ("tres.wav") });
    r = render (b);
    ASSERT_EQ (r.codigo, 0) << r.erro;

    double taxa = 0.0;
    const auto cauda = lerWav (dir.getChildFile ("auto.wav"), taxa);
    const auto fixa = lerWav (dir.getChildFile ("tres.wav"), taxa);
    ASSERT_EQ (taxa, 48000.0);
    const int compassos = 32 * 4 * 24000, segundo = 48000;
    EXPECT_EQ (fixa.getNumSamples(), compassos + 3 * segundo);

    const int n = cauda.getNumSamples();
    ASSERT_GE (n, compassos + segundo);
    ASSERT_LE (n, compassos + 30 * segundo);
    // The same song: the fixed tail's samples are the automatic one's first samples.
    const int comum = std::min (n, fixa.getNumSamples());
    for (int c = 0; c < 2; ++c)
        ASSERT_EQ (std::memcmp (cauda.getReadPointer (c), fixa.getReadPointer (c), sizeof (float) * size_t (comum)), 0);

    // The last second is the floor, within 1 dB.
    EXPECT_NEAR (nivelDb (cauda, n - segundo, n), piso, 1.0);
    // The first second of the tail that is the floor within 1 dB ends at most a second before the file does.
    int necessario = n;
    for (int fim = compassos + segundo; fim <= n; fim += segundo / 100)
        if (nivelDb (cauda, fim - segundo, fim) <= piso + 1.0)
        {
            necessario = fim;
            break;
        }
    EXPECT_LE (n, necessario + segundo) << "needed " << necessario << ", file " << n;
    // The echo and reverb ring on after the last bar: the tail is longer than the one second asked for.
    EXPECT_GT (n, compassos + 2 * segundo);
}
