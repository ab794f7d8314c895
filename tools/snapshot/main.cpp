// quibador-snapshot: builds a processor and its editor without a DAW or a display, optionally plays some
// bars of the song first, advances the editor's clock and writes the whole editor as a PNG file; or
// renders the portrait intro to numbered frames in a folder.
#include "../../source/editor/QuibadorEditor.h"
#include "../../source/processor/Entradas.h"
#include "../host/HostOffline.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Printed alone by --help with exit code 0, and appended to the message for an unknown option or a
// missing --out. The ranges it lists are the ones the parser below enforces.
const char* const AJUDA =
    "Usage: quibador-snapshot [options] --out FILE.png\n"
    "   or: quibador-snapshot --intro-frames FOLDER [--fps F]\n"
    "Draws the Quibador 24600 editor without a display and writes it as a PNG file, or its intro as frames.\n"
    "\n"
    "  --width W           editor width, 826..1770 (the height follows the fixed aspect)   default 1180\n"
    "  --scale S           pixel scale of the image, 0.25..4                               default 1\n"
    "  --time T            seconds of the editor's clock, 0..600                           default 0\n"
    "  --bars N            bars the host plays before the editor opens, 0..256             default 0\n"
    "  --stopped           the host stops when the editor opens (default: it keeps playing if --bars)\n"
    "  --program N         factory program 0..12                                           default 0\n"
    "  --pull              pull the program's track\n"
    "  --arrangement A     loop or song                                                    default song\n"
    "  --tempo BPM         host tempo, 30..300                                              default 120\n"
    "  --intro             the editor opens with its intro scene (as the first editor of a processor does)\n"
    "  --intro-frames DIR  write the portrait intro, 1080 x 1920, as empe_000.jpg ... (PNG from its exit on)\n"
    "  --fps F             frames per second of --intro-frames, 1..120                      default 30\n"
    "  -o, --out FILE.png  output file\n"
    "  -h, --help          this help\n"
    "  --version           the version\n";

// Every usage or write error ends here: the message goes to stderr with the tool's prefix, and the
// process exits with code 2.
int falhar (const juce::String& mensagem)
{
    std::cerr << "quibador-snapshot: " << mensagem << "\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray a;
    for (int i = 1; i < argc; ++i)
        a.add (juce::String::fromUTF8 (argv[i]));

    // These defaults match the help text. faixa true means the song arrangement and false means
    // loop.
    int largura = 1180, compassos = 0, programa = 0;
    double escala = 1.0, tempo = 0.0, bpm = 120.0;
    bool puxar = false, faixa = true, parado = false, intro = false;
    juce::String saida, quadros;
    double fps = 30.0;
    for (int i = 0; i < a.size(); ++i)
    {
        const auto& o = a[i];
        // An option that needs a value but comes last fails its branch and ends in the
        // unknown-option error.
        const bool temValor = i + 1 < a.size();
        // Refuses a missing, empty or non-numeric next argument without consuming it. A numeric
        // value is consumed before the range check, so "--width 500" sets v to 500, returns false
        // and ends in the error branch.
        const auto numero = [&] (double minimo, double maximo, double& destino) {
            if (! temValor || ! a[i + 1].containsOnly ("0123456789.+-eE") || a[i + 1].isEmpty())
                return false;
            destino = a[++i].getDoubleValue();
            return destino >= minimo && destino <= maximo;
        };
        double v = 0.0;
        if (o == "--help" || o == "-h")
        {
            std::cout << AJUDA;
            return 0;
        }
        else if (o == "--version")
        {
            std::cout << "quibador-snapshot " << JucePlugin_VersionString << "\n";
            return 0;
        }
        else if (o == "--pull")
            puxar = true;
        else if (o == "--stopped")
            parado = true;
        else if (o == "--intro")
            intro = true;
        else if (o == "--intro-frames" && temValor)
            quadros = a[++i];
        else if (o == "--fps" && numero (1, 120, v))
            fps = v;
        else if ((o == "--out" || o == "-o") && temValor)
            saida = a[++i];
        else if (o == "--arrangement" && temValor && (a[i + 1] == "loop" || a[i + 1] == "song"))
            faixa = a[++i] == "song";
        else if (o == "--width" && numero (826, 1770, v))
            largura = int (v);
        else if (o == "--scale" && numero (0.25, 4, v))
            escala = v;
        else if (o == "--time" && numero (0, 600, v))
            tempo = v;
        else if (o == "--bars" && numero (0, 256, v))
            compassos = int (v);
        else if (o == "--program" && numero (0, 12, v))
            programa = int (v);
        else if (o == "--tempo" && numero (30, 300, v))
            bpm = v;
        else
            return falhar ("bad or unknown option '" + o + "'\n" + AJUDA);
    }
    // Frame mode runs before the --out check and uses only the folder and --fps, so the other
    // options have no effect here.
    if (quadros.isNotEmpty())
    {
        const auto pasta = juce::File::getCurrentWorkingDirectory().getChildFile (quadros);
        // Relative names resolve against the working directory. A name already taken by a file is
        // refused.
        if (pasta.existsAsFile() || ! pasta.createDirectory())
            return falhar ("cannot write into " + pasta.getFullPathName());
        QuibadorProcessor processador;
        // The frame rate is truncated, so --fps 29.97 renders at 29.
        quibadorAberturaEmPe (&processador, pasta, int (fps));
        // Counts every empe_* file in the folder, so files left by an earlier run are included.
        std::cout << "wrote " << pasta.findChildFiles (juce::File::findFiles, false, "empe_*").size() << " frames into "
                  << pasta.getFullPathName() << "\n";
        return 0;
    }
    if (saida.isEmpty())
        return falhar (juce::String ("no output file (--out FILE.png)\n") + AJUDA);
    const auto destino = juce::File::getCurrentWorkingDirectory().getChildFile (saida);
    // The parent folder must already exist because nothing is created here, and the output cannot
    // be an existing folder.
    if (! destino.getParentDirectory().isDirectory() || destino.isDirectory())
        return falhar ("cannot write " + destino.getFullPathName());

    QuibadorProcessor processador;
    // This must run before createEditor below, because the editor is created afterwards from this
    // processor.
    if (! intro)
        quibadorSemAbertura (&processador);
    processador.setCurrentProgram (programa);
    if (puxar)
        processador.puxarFaixa();
    // 1 selects the song arrangement and 0 the loop.
    processador.definirParametro (quibador::P_ARRANJO, faixa ? 1.0f : 0.0f);

    // 1600 samples at 48 kHz is 1/30 s, the same length as one editor tick below.
    constexpr double TAXA = 48000.0;
    HostOffline host (processador, TAXA, 1600);
    host.bpm = bpm;
    juce::AudioBuffer<float> audio (2, 1600);
    juce::MidiBuffer midi;
    // The transport plays only for a pre-roll. With --stopped it is cleared afterwards, so the
    // ticks below run with the transport stopped.
    host.tocando = compassos > 0;
    // Blocks = bars × 4 beats × 60/bpm s × 48000 / 1600, truncated. For example, 8 bars at 120 bpm
    // is 16 s, or 480 blocks.
    for (int n = int (compassos * 4 * 60.0 / bpm * TAXA / 1600); n > 0; --n)
        host.processar (audio, midi);
    if (parado)
        host.tocando = false;

    std::unique_ptr<juce::AudioProcessorEditor> editor (processador.createEditor());
    auto* quibador = dynamic_cast<QuibadorEditor*> (editor.get());
    // The height follows the editor's fixed aspect and is rounded to whole pixels.
    editor->setSize (largura, juce::roundToInt (largura * double (QuibadorEditor::ALTURA) / QuibadorEditor::LARGURA));

    // The clock and the audio go together: 1/30 s of sound per tick.
    for (int tick = juce::roundToInt (tempo * 30.0); tick > 0; --tick)
    {
        // round(--time × 30) ticks. For example, 2.5 s gives 75 blocks of audio, each followed by
        // an advance of 1/30 s.
        host.processar (audio, midi);
        quibador->avancar (1.0 / 30.0);
    }

    // The image size is the editor size times the scale, so width 1180 at scale 2 gives 2360
    // pixels across.
    const auto imagem = editor->createComponentSnapshot (editor->getLocalBounds(), true, float (escala));
    // The PNG goes to a temporary file next to the target. A failed write leaves an existing
    // target untouched.
    juce::TemporaryFile temporario (destino);
    {
        // The inner scope closes the stream before the temporary file replaces the target.
        juce::FileOutputStream fluxo (temporario.getFile());
        juce::PNGImageFormat png;
        if (! fluxo.openedOk() || ! png.writeImageToStream (imagem, fluxo))
            return falhar ("cannot write " + destino.getFullPathName());
    }
    if (! temporario.overwriteTargetFileWithTemporary())
        return falhar ("cannot write " + destino.getFullPathName());
    std::cout << "wrote " << destino.getFullPathName() << " (" << imagem.getWidth() << " x " << imagem.getHeight() << ")\n";
    return 0;
}
