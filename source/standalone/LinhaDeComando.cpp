/*
 * Turns the Standalone's arguments into an Opcoes and provides the help text. Flags are matched
 * exactly. --tempo takes its value either from the next argument or from after the "=", and that
 * value must parse entirely as a finite number within the clock's tempo range. Reading stops at
 * the first error. The check that the following modes exclude each other runs only after all
 * arguments are read.
 */
#include "LinhaDeComando.h"

#include "Relogio.h"

#include <cmath>
#include <cstdlib>

namespace
{
// A whole decimal number with nothing after it, or nothing.
std::optional<double> numero (const std::string& texto)
{
    // This check is needed: strtod on an empty string converts nothing, and leaves fim at the
    // start, which is also the end, so the test below would pass with a value of 0.
    if (texto.empty())
        return std::nullopt;
    char* fim = nullptr;
    const double valor = std::strtod (texto.c_str(), &fim);
    // This rejects trailing text: for "120x", fim stops at the 'x'. It also rejects the infinities
    // and NaN that strtod accepts from "inf" or "nan".
    if (fim != texto.c_str() + texto.size() || ! std::isfinite (valor))
        return std::nullopt;
    return valor;
}
} // namespace

Opcoes lerOpcoes (const std::vector<std::string>& argumentos)
{
    Opcoes opcoes;
    // The loop ends once erro is set, so only the first problem is reported and later arguments
    // are not read.
    for (size_t i = 0; i < argumentos.size() && opcoes.erro.empty(); ++i)
    {
        const std::string& a = argumentos[i];
        if (a == "--play")
            opcoes.tocar = true;
        else if (a == "--no-intro")
            opcoes.semAbertura = true;
        else if (a == "--follow-jack")
            opcoes.seguirJack = true;
        else if (a == "--clock-out")
            opcoes.relogioSai = true;
        else if (a == "--clock-in")
            opcoes.relogioEntra = true;
        else if (a == "--link")
            opcoes.link = true;
        else if (a == "--help" || a == "-h")
            opcoes.ajuda = true;
        else if (a == "--version")
            opcoes.versao = true;
        else if (a == "--tempo" || a.rfind ("--tempo=", 0) == 0)
        {
            std::string valor;
            if (a == "--tempo")
            {
                // A "--tempo" that is the last argument has no value to take.
                if (i + 1 >= argumentos.size())
                {
                    opcoes.erro = "--tempo needs a value in BPM (30 to 300)";
                    break;
                }
                // The ++i consumes the value so that it is not read as an option; {"--tempo",
                // "90"} gives 90.
                valor = argumentos[++i];
            }
            else
                valor = a.substr (8);
            const auto bpm = numero (valor);
            // Both bounds are inclusive: 30 and 300 pass, while 29.9 fails.
            if (! bpm || *bpm < Relogio::TEMPO_MIN || *bpm > Relogio::TEMPO_MAX)
                opcoes.erro = "--tempo: '" + valor + "' is not a tempo from 30 to 300 BPM";
            else
                opcoes.tempo = *bpm;
        }
        else
            opcoes.erro = "unknown option '" + a + "'";
    }
    // The bools add up as 0 or 1 each, so any two of these following modes together fail, whatever
    // their order. --clock-out is not counted, since sending a clock can go with any of them.
    if (opcoes.erro.empty() && int (opcoes.seguirJack) + int (opcoes.relogioEntra) + int (opcoes.link) > 1)
        opcoes.erro = "--follow-jack, --clock-in and --link: the band follows one transport at a time";
    return opcoes;
}

std::string textoAjuda()
{
    return "usage: \"Quibador 24600\" [options]\n"
           "\n"
           "The Quibador 24600 instrument as an application: its own transport (play/stop with the space bar,\n"
           "tempo, back to bar 1), the audio and MIDI devices, and JACK's transport if you want it to follow.\n"
           "\n"
           "  --play          start playing at launch\n"
           "  --tempo N       tempo in BPM, 30 to 300 (else the last one used, first time 120)\n"
           "  --no-intro      do not show the intro\n"
           "  --follow-jack   follow JACK's transport (with JACK as the audio device)\n"
           "  --clock-out     send the transport as MIDI clock (JACK port \"Quibador 24600 clock:clock_out\")\n"
           "  --clock-in      follow the MIDI clock coming into \"Quibador 24600 clock:clock_in\"\n"
           "  --link          join a Link session on the local network (tempo, bar phase, start/stop)\n"
           "  --help          this text\n"
           "  --version       the version\n"
           "\n"
           "Settings, devices and the last state are kept in ~/.config/Quibador 24600.settings.\n";
}
