/*
 * Renders Quibador from the command line. It reads and checks the options, then sets up a
 * processor from a factory program, a pulled track or a program file. It can save that setup as a
 * program, write a 24-bit WAV and/or write a MIDI file of the parts. Audio is played through
 * HostOffline in slices of whole blocks, and each slice is streamed into a temporary file that
 * replaces the destination only at the end. An automatic tail stops once the last second has
 * fallen to the stopped machine's own noise floor. Bad options return 2 before anything runs.
 * Later failures are thrown as Falha and turned into a message and exit code by executarRender.
 */
#include "Render.h"

#include "../../source/midi/Partitura.h"
#include "../../source/theory/Cifra.h"
#include "../../source/processor/Exportacao.h"
#include "../../source/processor/QuibadorProcessor.h"
#include "../../source/processor/Utf8.h"
#include "../host/HostOffline.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>

const char* const AJUDA_RENDER =
    "Usage: quibador-render [options] --out FILE.wav [--midi-out FILE.mid]\n"
    "       quibador-render [options] --midi-out FILE.mid\n"
    "Plays Quibador 24600 offline with a simulated host and writes the song as a WAV file, and/or its\n"
    "parts as a standard MIDI file.\n"
    "\n"
    "  --program N         factory program 0..12 (its sound)            default 0\n"
    "  --pull              also pull the program's track (key, scale, rhythms, melody)\n"
    "  --program-file FILE a program of the player's (as the editor saves them): its sound and track\n"
    "  --save-program FILE writes the sound and track set up by the options above as such a program\n"
    "  --bars N            bars the host plays, 1..1024                  default 8, or 32 for a song\n"
    "  --tempo BPM         host tempo, 1..1000                           default 120\n"
    "  --arrangement A     loop or song                                  default loop\n"
    "  --rate HZ           sample rate, 8000..384000                     default 48000\n"
    "  --block N           host block size in samples, 1..65536          default 512\n"
    "  --tail auto|SECONDS stopped time rendered after the bars: auto renders until only the\n"
    "                      machine's own floor (its tape hiss) is left for one second, at most 30 s;\n"
    "                      or a number of seconds, 0..30                 default auto\n"
    "  --midi FILE.mid     standard MIDI file played as the player's notes (beats follow --tempo)\n"
    "  --record on|off     write played notes into the melody            default on\n"
    "  --swing PERCENT     swing of the off-beat notes, 50 (straight)..75 default 50\n"
    "  --swing-grid 16|8   swing the sixteenths or the eighths           default 16\n"
    "  --feel NAME         human feel of drums and bass: none, light, medium, strong (or nenhum,\n"
    "                      leve, medio, forte)                            default none\n"
    "  --left-hand [SPLIT] notes of --midi below the split key (0..127, default 60) are read as chords\n"
    "                      that the band plays (with --record on, also written into its own progression)\n"
    "  --progression P     the band's own four bars, as degrees 1,6,3,7 or numerals i,VI,III,VII\n"
    "  -o, --out FILE.wav  output file (24-bit stereo WAV), written atomically\n"
    "  --midi-out FILE.mid the parts as a standard MIDI file (type 1, 960 ticks per quarter note: a tempo,\n"
    "                      key, section and chord track, then drums, bass, arpeggio, melody, pad), written\n"
    "                      atomically; alone, without --out, only the sequencer runs and no audio is made\n"
    "  -h, --help          this help\n"
    "  --version           the version\n"
    "\n"
    "The MIDI file has the notes exactly as the engine plays them: rendered with the WAV, the melody\n"
    "notes played from --midi as well; alone, the song as composed (without the notes of --midi).\n"
    "The WAV file is written as it renders (memory stays the same whatever the length) into a temporary\n"
    "file next to FILE, which takes FILE's place only when everything was written.\n"
    "Exit status: 0 done; 1 a file could not be read or written (no such folder, no permission,\n"
    "not enough free disk space, a write error); 2 bad arguments; 3 out of memory.\n";

namespace
{
// The parsed command line. Empty optionals leave the processor's own groove values as they are.
struct Opcoes
{
    int programa = 0;
    bool puxar = false;
    // -1 until resolved after parsing: 32 bars for a song, 8 for a loop.
    int compassos = -1;
    double tempo = 120.0;
    // True for --arrangement song.
    bool faixa = false;
    double taxa = 48000.0;
    int bloco = 512;
    double cauda = 30.0; // seconds after the bars; with caudaAuto, the most the tail may take
    bool caudaAuto = true;
    juce::String midi;
    juce::String programaArquivo;
    juce::String programaSalvo;
    bool gravar = true;
    std::optional<double> swing;
    // True when the swing grid is eighths.
    std::optional<bool> colcheias;
    // Index 0..3 of none, light, medium, strong.
    std::optional<int> sentir;
    juce::String saida;
    juce::String midiSaida;
    int divisao = -1; // the left hand's split key; -1: off
    // Set once --progression has been read into graus.
    bool propria = false;
    int32_t graus[4] {};
};

// Only the characters of a decimal float get through, and strtod must then consume the whole
// trimmed text into a finite value. So "12abc" fails the character check, "1-2" fails the end
// check, and "1e999" fails as infinite.
std::optional<double> numero (const juce::String& texto)
{
    const auto t = texto.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return std::nullopt;
    // The C library's reading, the whole text a number (the framework's overflows on a long exponent).
    const auto s = t.toStdString();
    char* fim = nullptr;
    const double v = std::strtod (s.c_str(), &fim);
    if (fim != s.c_str() + s.size() || ! std::isfinite (v))
        return std::nullopt;
    return v;
}

std::optional<int> inteiro (const juce::String& texto)
{
    const auto t = texto.trim();
    // At most 9 digits and signs, so any accepted value fits in an int.
    if (t.isEmpty() || ! t.containsOnly ("0123456789-+") || t.length() > 9)
        return std::nullopt;
    return t.getIntValue();
}

// Reads the arguments; on a problem writes it to `erro` and returns nothing.
std::optional<Opcoes> lerOpcoes (const juce::StringArray& args, std::ostream& erro)
{
    Opcoes o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto nome = args[i];
        // Takes the following argument as this option's value and advances i so the main loop
        // skips it; an option given last has no value and is reported.
        const auto valor = [&]() -> std::optional<juce::String> {
            if (i + 1 >= args.size())
            {
                erro << "quibador-render: " << nome << " needs a value\n";
                return std::nullopt;
            }
            return args[++i];
        };
        // Works for both integer and double optionals; an unparseable value (empty optional) fails
        // with the same message as one out of range.
        const auto intervalo = [&] (auto v, auto minimo, auto maximo, const char* oque) {
            if (! v || *v < minimo || *v > maximo)
            {
                erro << "quibador-render: " << nome << " takes " << oque << "\n";
                return false;
            }
            return true;
        };

        if (nome == "--pull")
            o.puxar = true;
        else if (nome == "--left-hand")
        {
            // The split is optional: a number right after the option.
            o.divisao = 60;
            // The next argument is taken as the split only if it parses as an integer, otherwise
            // it is read as the next option. "--left-hand 48" gives 48, "--left-hand --midi x"
            // keeps 60, and "--left-hand 200" is an error.
            if (i + 1 < args.size() && inteiro (args[i + 1]))
            {
                const auto n = inteiro (args[++i]);
                if (! intervalo (n, 0, 127, "a split key from 0 to 127"))
                    return std::nullopt;
                o.divisao = *n;
            }
        }
        else if (nome == "--progression")
        {
            const auto v = valor();
            if (! v)
                return std::nullopt;
            if (! quibador::lerGraus (v->toRawUTF8(), o.graus))
            {
                erro << "quibador-render: --progression takes four degrees, as 1,6,3,7 or i,VI,III,VII\n";
                return std::nullopt;
            }
            o.propria = true;
        }
        else if (nome == "--program" || nome == "--bars" || nome == "--block")
        {
            const auto v = valor();
            if (! v)
                return std::nullopt;
            const auto n = inteiro (*v);
            // A false from intervalo, which has already printed the message, falls through to the
            // final else and fails.
            if (nome == "--program" && intervalo (n, 0, 12, "a program number from 0 to 12"))
                o.programa = *n;
            else if (nome == "--bars" && intervalo (n, 1, 1024, "a number of bars from 1 to 1024"))
                o.compassos = *n;
            else if (nome == "--block" && intervalo (n, 1, 65536, "a block size from 1 to 65536 samples"))
                o.bloco = *n;
            else
                return std::nullopt;
        }
        else if (nome == "--swing" || nome == "--swing-grid" || nome == "--feel")
        {
            const auto v = valor();
            if (! v)
                return std::nullopt;
            if (nome == "--swing")
            {
                const auto x = numero (*v);
                if (! intervalo (x, 50.0, 75.0, "a swing from 50 (straight) to 75 percent"))
                    return std::nullopt;
                o.swing = *x / 100.0;
            }
            else if (nome == "--swing-grid")
            {
                if (*v != "8" && *v != "16")
                {
                    erro << "quibador-render: --swing-grid takes 16 or 8\n";
                    return std::nullopt;
                }
                o.colcheias = *v == "8";
            }
            else
            {
                // English and Portuguese names for each feel, the accented form included; the
                // value is lowercased before matching and the matching row's index becomes sentir.
                const juce::StringArray nomes[] = { { "none", "nenhum" }, { "light", "leve" }, { "medium", "medio", juce::String::fromUTF8 (u8"médio") }, { "strong", "forte" } };
                for (int k = 0; k < 4; ++k)
                    if (nomes[k].contains (v->toLowerCase()))
                        o.sentir = k;
                if (! o.sentir)
                {
                    erro << "quibador-render: --feel takes none, light, medium or strong\n";
                    return std::nullopt;
                }
            }
        }
        else if (nome == "--tempo" || nome == "--rate" || nome == "--tail")
        {
            const auto v = valor();
            if (! v)
                return std::nullopt;
            // "auto" resets both the flag and the 30-second cap, so it overrides an earlier
            // numeric --tail.
            if (nome == "--tail" && v->trim() == "auto")
            {
                o.caudaAuto = true;
                o.cauda = 30.0;
                continue;
            }
            const auto x = numero (*v);
            if (nome == "--tempo" && intervalo (x, 1.0, 1000.0, "a tempo from 1 to 1000 BPM"))
                o.tempo = *x;
            else if (nome == "--rate" && intervalo (x, 8000.0, 384000.0, "a sample rate from 8000 to 384000 Hz"))
                o.taxa = *x;
            else if (nome == "--tail" && intervalo (x, 0.0, 30.0, "auto or a tail from 0 to 30 seconds"))
            {
                o.cauda = *x;
                o.caudaAuto = false;
            }
            else
                return std::nullopt;
        }
        else if (nome == "--arrangement" || nome == "--record" || nome == "--midi" || nome == "--midi-out"
                 || nome == "--out" || nome == "-o" || nome == "--program-file" || nome == "--save-program")
        {
            const auto v = valor();
            if (! v)
                return std::nullopt;
            if (nome == "--arrangement")
            {
                if (*v != "loop" && *v != "song")
                {
                    erro << "quibador-render: --arrangement takes loop or song\n";
                    return std::nullopt;
                }
                o.faixa = *v == "song";
            }
            else if (nome == "--record")
            {
                if (*v != "on" && *v != "off")
                {
                    erro << "quibador-render: --record takes on or off\n";
                    return std::nullopt;
                }
                o.gravar = *v == "on";
            }
            else if (nome == "--midi")
                o.midi = *v;
            else if (nome == "--midi-out")
                o.midiSaida = *v;
            else if (nome == "--program-file")
                o.programaArquivo = *v;
            else if (nome == "--save-program")
                o.programaSalvo = *v;
            else
                o.saida = *v;
        }
        else
        {
            erro << "quibador-render: unknown option '" << nome << "'\n"
                 << AJUDA_RENDER;
            return std::nullopt;
        }
    }
    // Any one of the three outputs is enough; --save-program alone is a valid run.
    if (o.saida.isEmpty() && o.midiSaida.isEmpty() && o.programaSalvo.isEmpty())
    {
        erro << "quibador-render: no output file (--out FILE.wav or --midi-out FILE.mid)\n"
             << AJUDA_RENDER;
        return std::nullopt;
    }
    if (o.puxar && o.programaArquivo.isNotEmpty())
    {
        erro << "quibador-render: --pull and --program-file both set the track; give one of them\n";
        return std::nullopt;
    }
    // Here the bar count is settled, because the arrangement may come after --bars or not at all.
    if (o.compassos < 0)
        o.compassos = o.faixa ? 32 : 8;
    return o;
}

juce::File arquivo (const juce::String& caminho)
{
    // Relative paths are resolved from the current working directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (caminho);
}

// The notes of a standard MIDI file at absolute sample positions; beats are placed at the render tempo.
std::optional<juce::MidiBuffer> lerMidi (const juce::String& caminho, double amostrasPorSeminima, double taxa,
                                         int limite, std::ostream& erro)
{
    const auto f = arquivo (caminho);
    if (! f.existsAsFile())
    {
        erro << "quibador-render: MIDI file not found: " << f.getFullPathName() << "\n";
        return std::nullopt;
    }
    juce::FileInputStream entrada (f);
    juce::MidiFile midi;
    if (! entrada.openedOk() || ! midi.readFrom (entrada, false) || midi.getNumTracks() == 0)
    {
        erro << "quibador-render: not a readable standard MIDI file: " << f.getFullPathName() << "\n";
        return std::nullopt;
    }
    // A positive format is ticks per quarter note, and beats are then placed at the render tempo.
    // Example: 480 ticks, tick 960, 24000 samples per quarter gives sample 48000. A negative
    // format has its timestamps converted to seconds and placed by the sample rate.
    const int formato = midi.getTimeFormat();
    if (formato < 0)
        midi.convertTimestampTicksToSeconds();

    juce::MidiBuffer notas;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (const auto* evento : *midi.getTrack (t))
        {
            const auto& m = evento->message;
            if (! m.isNoteOnOrOff())
                continue;
            const double tempo = m.getTimeStamp();
            const double amostra = formato > 0 ? tempo / formato * amostrasPorSeminima : tempo * taxa;
            // Notes before the start or at or past the end of the render are dropped.
            if (amostra >= 0.0 && amostra < double (limite))
                notas.addEvent (m, int (amostra));
        }
    }
    return notas;
}
} // namespace

namespace
{
// Free bytes for an unprivileged writer on the file system that holds `pasta`; -1 when unknown.
int64_t espacoLivre (const juce::File& pasta)
{
    struct statvfs info = {};
    if (statvfs (pasta.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    // Blocks available to an unprivileged writer times the fragment size.
    return int64_t (info.f_bavail) * int64_t (info.f_frsize);
}

juce::String megabytes (int64_t bytes)
{
    // Below 1 MiB the size is rounded up to whole KB (1500 bytes gives 2 KB); above that it is
    // given as MB with one decimal.
    if (bytes < 1024 * 1024)
        return juce::String ((bytes + 1023) / 1024) + " KB";
    return juce::String (double (bytes) / (1024.0 * 1024.0), 1) + " MB";
}

// A failure with its message and exit code; the temporary files go with the objects that hold them.
struct Falha
{
    int codigo;
    juce::String mensagem;
};

// The WAV file as it is rendered: a temporary file next to the destination, written slice by slice, and
// put in place only when everything went well.
class WavEmCurso
{
public:
    // The temporary file sits beside the destination. The stream is held by the unique_ptr until
    // the writer exists, and only then released to it. fluxo stays as a non-owning pointer so the
    // stream's status can be checked.
    WavEmCurso (const juce::File& arquivoFinal, double taxa) : destino (arquivoFinal), temporario (arquivoFinal)
    {
        auto arquivo = std::make_unique<juce::FileOutputStream> (temporario.getFile());
        if (! arquivo->openedOk())
            throw Falha { 1, "cannot write " + destino.getFullPathName() + ": " + arquivo->getStatus().getErrorMessage() };
        fluxo = arquivo.get();
        juce::WavAudioFormat wav;
        escritor.reset (wav.createWriterFor (arquivo.get(), taxa, 2, 24, {}, 0));
        if (escritor == nullptr)
            throw Falha { 1, "cannot encode a WAV file at " + juce::String (taxa) + " Hz" };
        arquivo.release();
    }

    void escrever (const juce::AudioBuffer<float>& audio, int amostras)
    {
        // Both the writer's result and the stream's status are checked, since a failed write can
        // show only in the stream.
        if (! escritor->writeFromAudioSampleBuffer (audio, 0, amostras) || fluxo->getStatus().failed())
            throw falhaDeEscrita();
    }

    // Completes the header and flushes; then the temporary file takes the destination's place.
    void concluir()
    {
        if (! escritor->flush() || fluxo->getStatus().failed())
            throw falhaDeEscrita();
        // The writer is destroyed before the move so the file is closed with its header complete.
        escritor.reset();
        if (! temporario.overwriteTargetFileWithTemporary())
            throw Falha { 1, "cannot write " + destino.getFullPathName() };
    }

private:
    Falha falhaDeEscrita() const
    {
        const auto motivo = fluxo->getStatus().getErrorMessage();
        return { 1, "writing " + destino.getFullPathName() + " failed"
                        + (motivo.isNotEmpty() ? ": " + motivo : juce::String (" (is the disk full?)")) };
    }

    juce::File destino;
    juce::TemporaryFile temporario;
    juce::FileOutputStream* fluxo = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> escritor;
};

// Checked before anything is rendered: a folder, a missing folder or a folder without write access
// fails at once with the reason.
void conferirDestino (const juce::File& destino, int64_t bytes)
{
    const auto pasta = destino.getParentDirectory();
    if (destino.isDirectory() || ! pasta.isDirectory() || ! pasta.hasWriteAccess())
        throw Falha { 1, "cannot write " + destino.getFullPathName()
                             + (destino.isDirectory()   ? " (it is a folder)"
                                : ! pasta.isDirectory() ? " (no such folder)"
                                                        : " (no permission)") };
    // Only a regular file is ever replaced: a device or a pipe given as the output is left alone.
    struct stat info = {};
    if (stat (destino.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
        throw Falha { 1, "cannot write " + destino.getFullPathName() + " (not a regular file)" };
    const int64_t livre = espacoLivre (pasta);
    // Room for the file and its temporary copy's rename, plus a margin for the file system's own blocks.
    if (livre >= 0 && livre < bytes + bytes / 64 + 65536)
        throw Falha { 1, "not enough free disk space for " + destino.getFullPathName() + ": it needs "
                             + megabytes (bytes) + ", " + megabytes (livre) + " free" };
}

// The floor of the machine standing still: a copy of the processor's state, never played, rendered for a
// second; what comes out is its tape hiss alone. Its RMS over both channels.
double pisoParado (QuibadorProcessor& processador, double taxa, int bloco)
{
    // The state is copied into a fresh processor so that measuring the floor leaves the processor
    // that will render untouched.
    juce::MemoryBlock estado;
    processador.getStateInformation (estado);
    QuibadorProcessor parado;
    parado.setStateInformation (estado.getData(), int (estado.getSize()));
    HostOffline host (parado, taxa, bloco);
    host.tocando = false;
    // One second: as many samples as the rate.
    const int n = int (taxa);
    juce::AudioBuffer<float> audio (2, n);
    host.renderizar (audio, 0, n, bloco);
    double soma = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            soma += double (audio.getSample (c, i)) * double (audio.getSample (c, i));
    // RMS over both channels, 2·n samples in all.
    return std::sqrt (soma / (2.0 * n));
}

// Listens to the tail as it is rendered, in hundredths of a second, and says where the last second held
// nothing above the stopped machine's floor (within half a decibel; a floor of silence counts as
// -120 dBFS): there the render ends.
class FimDaCauda
{
public:
    static constexpr double MARGEM_DB = 0.5, SILENCIO_DB = -120.0;

    // A segment is a hundredth of a second. limiar is the sum of squares that one second of the
    // floor gives on two channels, raised by 0.5 dB: floor² × 10^0.05 × 2 × tamanho × 100. A floor
    // below -120 dBFS is raised to it, so a silent machine still ends the tail.
    FimDaCauda (double taxa, double piso)
        : tamanho (std::max (1, int (taxa / 100.0))),
          limiar (std::pow (std::max (piso, std::pow (10.0, SILENCIO_DB / 20.0)), 2.0) * std::pow (10.0, MARGEM_DB / 10.0)
                  * 2.0 * tamanho * SEGMENTOS)
    {
    }

    // The first `n` samples of `audio` follow what was heard before: returns how many of them to keep (all
    // of them while the tail still sounds above the floor).
    int ouvir (const juce::AudioBuffer<float>& audio, int n)
    {
        const float* e = audio.getReadPointer (0);
        const float* d = audio.getReadPointer (1);
        for (int i = 0; i < n; ++i)
        {
            // Both channels' squares are summed into the current segment until it holds tamanho
            // samples.
            atual += double (e[i]) * double (e[i]) + double (d[i]) * double (d[i]);
            if (++contadas < tamanho)
                continue;
            // A ring of the last 100 segment energies; proximo is the slot the next one
            // overwrites.
            energias[size_t (proximo)] = atual;
            proximo = (proximo + 1) % SEGMENTOS;
            cheios = std::min (cheios + 1, SEGMENTOS);
            atual = 0.0;
            contadas = 0;
            double soma = 0.0;
            for (const double x : energias)
                soma += x;
            // The tail can end only once a full second has been heard. Returning i + 1 ends the
            // kept audio on this segment's last sample. The state carries over between calls, so a
            // segment may span two slices.
            if (cheios == SEGMENTOS && soma <= limiar)
            {
                acabou = true;
                return i + 1;
            }
        }
        return n;
    }

    bool terminou() const { return acabou; }

private:
    static constexpr int SEGMENTOS = 100; // one second
    int tamanho;
    double limiar;
    std::array<double, SEGMENTOS> energias {};
    int proximo = 0, cheios = 0, contadas = 0;
    double atual = 0.0;
    bool acabou = false;
};

int renderizar (const Opcoes& o, std::ostream& saida, std::ostream& erro)
{
    // Example at 48000 Hz and 120 BPM: 24000 samples per quarter, 8 bars = 768000 samples, plus a
    // 30 s tail (1440000) = 2208000. With an automatic tail, its 30 s cap is counted here.
    const double amostrasPorSeminima = o.taxa * 60.0 / o.tempo;
    const double tocadas = o.compassos * 4.0 * amostrasPorSeminima;
    const double total = tocadas + o.cauda * o.taxa;
    // Half of int's range leaves room for the int sums below, such as the played length plus one
    // block.
    if (total >= double (std::numeric_limits<int>::max()) / 2)
        throw Falha { 2, "the render would be too long; use fewer bars, a faster tempo or a lower rate" };
    const int amostrasTocadas = int (std::llround (tocadas));
    const int amostrasTotais = amostrasTocadas + int (std::llround (o.cauda * o.taxa));

    juce::MidiBuffer notas;
    if (o.midi.isNotEmpty())
    {
        auto lidas = lerMidi (o.midi, amostrasPorSeminima, o.taxa, amostrasTotais, erro);
        if (! lidas)
            return 1;
        notas = std::move (*lidas);
    }

    const bool comAudio = o.saida.isNotEmpty();
    const auto destino = arquivo (o.saida);
    const auto destinoMidi = arquivo (o.midiSaida);
    if (comAudio && o.midiSaida.isNotEmpty() && destino == destinoMidi)
        throw Falha { 2, "--out and --midi-out name the same file" };
    if (comAudio)
        conferirDestino (destino, 44 + int64_t (amostrasTotais) * 2 * 3);
    if (o.midiSaida.isNotEmpty())
        conferirDestino (destinoMidi, 16384 + int64_t (o.compassos) * 4096); // about what a bar's notes take

    std::optional<programas::Programa> programaDoArquivo;
    if (o.programaArquivo.isNotEmpty())
    {
        const auto f = arquivo (o.programaArquivo);
        programas::Programa lido;
        if (const auto problema = programas::ler (f, lido); problema != programas::Problema::nenhum)
            throw Falha { 1, "cannot load the program " + f.getFullPathName() + ": " + programas::describe (problema) };
        programaDoArquivo = lido;
    }

    QuibadorProcessor processador;
    // The program's sound comes first, then --pull or --program-file sets the track over it;
    // options forbid giving both.
    processador.setCurrentProgram (o.programa);
    if (o.puxar)
        processador.puxarFaixa();
    if (programaDoArquivo)
        processador.carregarPrograma (*programaDoArquivo);
    if (o.programaSalvo.isNotEmpty())
    {
        const auto f = arquivo (o.programaSalvo);
        const auto nome = programaDoArquivo ? programaDoArquivo->nome : processador.getProgramName (o.programa);
        if (const auto problema = programas::escrever (processador.programaAtual (nome), f); problema != programas::Problema::nenhum)
            throw Falha { 1, "cannot write " + f.getFullPathName() + ": " + programas::describe (problema) };
        saida << "wrote " << f.getFullPathName() << " (the program \"" << nome << "\")\n";
        // With only --save-program given, nothing is played.
        if (o.saida.isEmpty() && o.midiSaida.isEmpty())
            return 0;
    }
    processador.definirParametro (quibador::P_ARRANJO, o.faixa ? 1.0f : 0.0f);
    processador.gravar = o.gravar;
    // The groove given on the command line, over what the pulled track set
    auto groove = processador.groove();
    // Each groove field is replaced only when its option was given.
    groove.swing = o.swing ? float (*o.swing) : groove.swing;
    groove.colcheias = o.colcheias.value_or (groove.colcheias);
    groove.sentir = o.sentir.value_or (groove.sentir);
    processador.definirGroove (groove);
    if (o.propria)
    {
        for (int i = 0; i < 4; ++i)
            processador.grausProprios[i] = o.graus[i];
        processador.propria = true;
    }
    processador.maoEsquerda = o.divisao >= 0;
    if (o.divisao >= 0)
        processador.divisao = o.divisao;
    // Chords played from --midi lead the band: then the MIDI file needs the played render even without audio.
    const bool tocar = comAudio || (o.divisao >= 0 && o.midi.isNotEmpty());

    // Without audio the MIDI file comes from a copy of the state, the sequencer alone in the same blocks;
    // with audio from the notes the engine reports block by block as it renders (the player's too).
    const bool comMidi = o.midiSaida.isNotEmpty();
    std::optional<quibador::ArquivoMidi> partes;
    std::unique_ptr<quibador::Partitura> partitura;
    // Without a played render, the parts come from exportarMidi with the same bars, arrangement,
    // tempo, rate and block size.
    if (comMidi && ! tocar)
        partes = exportarMidi (processador, { o.compassos, o.faixa, o.tempo, o.taxa, o.bloco });
    else if (comMidi)
        partitura = std::make_unique<quibador::Partitura> (o.tempo, o.taxa);

    juce::String resumoMidi;
    std::unique_ptr<WavEmCurso> wav;
    int escritas = 0;
    if (tocar)
    {
        if (comAudio)
            wav = std::make_unique<WavEmCurso> (destino, o.taxa);
        HostOffline host (processador, o.taxa, o.bloco);
        host.bpm = o.tempo;
        host.tocando = true;
        int inicioFatia = 0;
        // After each block, the notes the engine reported are read at the slice's start plus the
        // block's offset within the slice; inicioFatia is set before every renderizar call.
        if (partitura != nullptr)
            host.depoisDoBloco = [&] (int inicio) { partitura->ler (processador.motor.notas, inicioFatia + inicio); };

        // Slices of whole blocks (about a second), rendered and written one after the other: memory stays
        // the same whatever the length, and progress reports never change where blocks fall.
        const int fatia = o.bloco * std::max (1, int (o.taxa) / o.bloco);
        // Example: 48000 Hz with 512-sample blocks gives 93 blocks per slice, 47616 samples.
        juce::AudioBuffer<float> audio (2, fatia);
        // Progress counts to the end of a fixed tail, or to the last bar (an automatic tail's end is not known).
        const int referencia = o.caudaAuto ? std::max (1, amostrasTocadas) : amostrasTotais;
        // Progress is printed only when the reference length is over 20 seconds.
        const bool longo = referencia > int (20.0 * o.taxa);
        int ultimoPorCento = -1;
        // An automatic tail ends where the stopped machine's floor is all that is left.
        std::optional<FimDaCauda> fimDaCauda;
        // The floor is measured from the state as set up, before anything has played.
        if (o.caudaAuto && comAudio)
            fimDaCauda.emplace (o.taxa, pisoParado (processador, o.taxa, o.bloco));
        // Played for the MIDI file alone: up to the block that stops the host (which ends every note).
        const int fimDoRender = comAudio ? amostrasTotais : std::min (amostrasTotais, amostrasTocadas + o.bloco);
        for (int feito = 0; feito < fimDoRender;)
        {
            // The host stops exactly at the last bar, because while it plays limite keeps slices
            // from crossing it. Example: 768000 played samples in slices of 47616 take 16 slices
            // to 761856, then one of 6144; the next slice starts stopped.
            if (feito >= amostrasTocadas && host.tocando)
                host.tocando = false;
            const int limite = host.tocando ? amostrasTocadas : amostrasTotais;
            const int n = std::min (fatia, limite - feito);
            juce::MidiBuffer trecho;
            // Notes in [feito, feito + n) are shifted by -feito so they count from this slice's
            // start, as renderizar requires.
            trecho.addEvents (notas, feito, n, -feito);
            inicioFatia = feito;
            host.renderizar (audio, 0, n, o.bloco, trecho);
            // In the tail, ouvir may keep fewer than n samples; the rest of the slice is neither
            // written nor counted, and the loop then stops.
            const int guardar = fimDaCauda && ! host.tocando ? fimDaCauda->ouvir (audio, n) : n;
            if (wav != nullptr)
                wav->escrever (audio, guardar);
            feito += guardar;
            escritas = feito;

            // Capped at 100 because an automatic tail runs past the reference; a line is printed
            // each time the tens digit changes.
            const int porCento = int (100.0 * std::min (feito, referencia) / referencia);
            if (longo && porCento / 10 != ultimoPorCento / 10)
            {
                saida << "rendering " << porCento << " %\n"
                      << std::flush;
                ultimoPorCento = porCento;
            }
            if (fimDaCauda && fimDaCauda->terminou())
                break;
        }
    }

    // Both files or neither: the MIDI file is put in place once the WAV is whole, and taken away again if
    // the WAV cannot take its place.
    if (comMidi)
    {
        // Key, scale, progression and arrangement are read after the render, as the processor left
        // them.
        if (partitura != nullptr)
            partes = partitura->arquivo (o.compassos, processador.valores[quibador::P_KEY]->load(),
                                         processador.valores[quibador::P_SCALE]->load(),
                                         processador.valores[quibador::P_PROGRESSAO]->load(),
                                         processador.valores[quibador::P_ARRANJO]->load());
        juce::String contagem;
        for (const auto& f : partes->faixas)
            contagem << (contagem.isEmpty() ? "" : ", ") << juce::String (f.nome) << " " << int (f.notas.size());
        resumoMidi = " BPM; notes: " + contagem + ")";
        const auto midi = partes->bytes();
        // Checked again with the real size now that the bytes exist.
        conferirDestino (destinoMidi, int64_t (midi.size()));
        std::string problema;
        if (! quibador::gravarArquivo (midi, destinoMidi.getFullPathName().toStdString(), problema))
            throw Falha { 1, juce::String::fromUTF8 (problema.c_str()) };
    }
    if (wav != nullptr)
    {
        try
        {
            wav->concluir();
        }
        catch (...)
        {
            if (comMidi)
                destinoMidi.deleteFile();
            throw;
        }
        // The seconds come from the samples actually written, which an automatic tail can make
        // shorter than the total.
        saida << "wrote " << destino.getFullPathName() << " (" << o.compassos << " bars at " << o.tempo << " BPM, "
              << juce::String (escritas / o.taxa, 1) << " s)\n";
    }
    if (comMidi)
        saida << "wrote " << destinoMidi.getFullPathName() << " (" << o.compassos << " bars at " << o.tempo
              << resumoMidi << "\n";
    return 0;
}
} // namespace

// Skips argv[0]; any argument that is not valid UTF-8 stops everything and is reported by its
// position.
std::optional<juce::StringArray> argumentosDeArgv (int argc, const char* const* argv, std::ostream& erro)
{
    juce::StringArray argumentos;
    for (int i = 1; i < argc; ++i)
    {
        if (! quibador::utf8Valido (argv[i], std::strlen (argv[i])))
        {
            erro << "quibador-render: argument " << i << " is not valid UTF-8 text\n";
            return std::nullopt;
        }
        argumentos.add (juce::String::fromUTF8 (argv[i]));
    }
    return argumentos;
}

int conferirArgumentosRender (const juce::StringArray& argumentos, std::ostream& erro)
{
    // Only the options are checked; nothing runs. Exit 2 on a bad argument.
    return lerOpcoes (argumentos, erro) ? 0 : 2;
}

int executarRender (const juce::StringArray& argumentos, std::ostream& saida, std::ostream& erro)
{
    // Help and version are looked for anywhere in the list before parsing, so they answer even
    // next to bad options.
    if (argumentos.contains ("--help") || argumentos.contains ("-h"))
    {
        saida << AJUDA_RENDER;
        return 0;
    }
    if (argumentos.contains ("--version"))
    {
        saida << "quibador-render " << JucePlugin_VersionString << "\n";
        return 0;
    }
    const auto opcoes = lerOpcoes (argumentos, erro);
    if (! opcoes)
        return 2;

    // Exit codes: a Falha carries its own, out of memory gives 3, and any other standard exception
    // gives 1.
    try
    {
        return renderizar (*opcoes, saida, erro);
    }
    catch (const Falha& f)
    {
        erro << "quibador-render: " << f.mensagem << "\n";
        return f.codigo;
    }
    catch (const std::bad_alloc&)
    {
        erro << "quibador-render: out of memory; nothing was written\n";
        return 3;
    }
    catch (const std::exception& e)
    {
        erro << "quibador-render: " << e.what() << "; nothing was written\n";
        return 1;
    }
}
