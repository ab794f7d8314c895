#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quibador
{
// A Standard MIDI File of type 1 made from notes at tick positions: a conductor track (tempo, 4/4, key
// signature, section markers, each bar's chord name as a text) and one named track per part. Plain C++:
// the bytes are made here, writing them to disk is `gravarArquivo`.
struct ArquivoMidi
{
    static constexpr int TICKS_POR_SEMINIMA = 960;
    static constexpr int TICKS_POR_COMPASSO = 4 * TICKS_POR_SEMINIMA;

    // The end of a note still held when the file ends: it ends there.
    static constexpr int64_t SOANDO = INT64_MAX;

    struct Nota
    {
        int64_t inicio = 0;   // ticks
        int64_t fim = SOANDO; // ticks
        int nota = 60;
        int velocidade = 100;
    };

    struct Faixa
    {
        std::string nome;
        int canal = 1;     // 1..16
        int programa = -1; // General MIDI program 0..127, -1: none
        std::vector<Nota> notas;
    };

    // A text at a tick: a marker or a chord name (UTF-8).
    struct Texto
    {
        int64_t tick = 0;
        std::string texto;
    };

    std::string nome = "QUIBADOR 24600";
    double bpm = 120.0;
    int tom = 0;        // 0..11, C..B
    bool menor = false; // minor key signature
    std::vector<Texto> marcadores;
    std::vector<Texto> acordes;
    std::vector<Faixa> faixas;
    int64_t fim = 0; // ticks: where every track ends (at least after its last event)

    // The file's bytes.
    std::vector<uint8_t> bytes() const;

    // Sharps (> 0) or flats (< 0) of the key signature of a major or minor key on pitch class `tom`.
    static int acidentes (int tom, bool menor);

    // The tick of a sample position of a render at `bpm` and `taxa` that starts at position 0: exact for
    // each sample (computed from the sample itself, never summed), so nothing drifts over a long render.
    static int64_t tickDaAmostra (int64_t amostra, double bpm, double taxa);
};

// Writes `dados` to `caminho` atomically: a temporary file in the same folder, flushed and renamed over
// the destination. On failure returns false with a message in `erro`, and nothing is left behind.
bool gravarArquivo (const std::vector<uint8_t>& dados, const std::string& caminho, std::string& erro);
} // namespace quibador
