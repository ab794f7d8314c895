#pragma once

#include <cstdint>

// One happening of the audio thread, queued for the editor's terminal.
struct Evento
{
    int32_t tipo = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

enum TipoEvento : int32_t
{
    EVENTO_ACORDE = 1,    // a: chord root degree, b: bar
    EVENTO_NOTA = 2,      // a: incoming note, b: organised pitch, c: recorded step or -1
    EVENTO_SECAO = 3,     // a: section
    EVENTO_PLAY = 4,      // a: host tempo, rounded
    EVENTO_STOP = 5,      // a: host tempo, rounded
    EVENTO_MAO = 6,       // a: played root pitch class (-1: let go), b: its quality, c: the band's chord degree
    EVENTO_DIVISAO = 7,   // a: the new split key
    EVENTO_APRENDIDO = 8, // a: parameter, b: channel 0..15, c: controller number (MIDI learn)
};
