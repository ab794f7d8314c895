#pragma once

#include <optional>
#include <string>
#include <vector>

// What the Standalone was asked on its command line.
struct Opcoes
{
    bool tocar = false;          // --play: start playing at launch
    std::optional<double> tempo; // --tempo N (30..300 BPM)
    bool semAbertura = false;    // --no-intro
    bool seguirJack = false;     // --follow-jack: JACK's transport is the play head
    bool relogioSai = false;     // --clock-out: our transport as MIDI clock on JACK
    bool relogioEntra = false;   // --clock-in: an incoming MIDI clock on JACK is the play head
    bool link = false;           // --link: join a Link session, which is then the play head
    bool ajuda = false;          // --help
    bool versao = false;         // --version
    std::string erro;            // not empty: what was wrong (the program then exits with code 2)
};

// Reads the arguments (without the program's name). Accepts "--tempo N" and "--tempo=N".
Opcoes lerOpcoes (const std::vector<std::string>& argumentos);

// The --help text.
std::string textoAjuda();
