#pragma once

// Listening to the engine as its caller does: default inputs, blocks played at a host position, the
// audio and the notes it reports. Plain C++, for the engine's tests.
#include "engine/Quibador.h"
#include "processor/Parametros.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace escuta
{
using namespace quibador;

inline constexpr double TAXA = 48000.0;

// What a caller of the engine gets back: both channels and the notes reported, at their samples counted
// from the start.
struct Escuta
{
    std::vector<float> esquerda, direita;
    std::vector<EventoNota> notas;
};

// An engine with the plug-in's default inputs and melody, changed by `ajustar`, played the way the
// processor plays it: blocks of 512 samples from position `inicio` (quarters) at `bpm`, the transport
// stopping at the first block from sample `parada` on.
inline Escuta ouvir (int amostras, const std::function<void (Quibador&)>& ajustar, double bpm = 120.0, double inicio = 0.0,
                     int parada = 1 << 30)
{
    Quibador m;
    for (const auto& p : PARAMS)
        m.*p.entrada = p.padrao;
    lerMelodia (MELODIA_PADRAO, m.passos);
    m.prepare (TAXA);
    ajustar (m);
    m.bpm = float (bpm);
    m.derivar();

    Escuta s;
    s.esquerda.resize (size_t (amostras));
    s.direita.resize (size_t (amostras));
    const double ppqPorAmostra = bpm / 60.0 / TAXA;
    bool tocando = true;
    for (int de = 0; de < amostras; de += 512)
    {
        if (tocando && de >= parada)
        {
            m.parar();
            tocando = false;
        }
        const int n = std::min (512, amostras - de);
        m.notas.limpar();
        m.tocar (inicio + de * ppqPorAmostra, ppqPorAmostra, 0, n, tocando, s.esquerda.data() + de, s.direita.data() + de);
        for (auto e : m.notas)
        {
            e.amostra += de;
            s.notas.push_back (e);
        }
    }
    return s;
}

// A master chain that changes nothing but through its soft clippers: no drive, glitch, tape, room or
// echo, brightness flat.
inline void mestreNeutro (Quibador& m)
{
    m.drive = 0.0f;
    m.glitch = 0.0f;
    m.vhs = 0.0f;
    m.espaco = 0.0f;
    m.eco = 0.0f;
    m.brilho = 0.5f;
}

// The five group levels, in mixer order: drums, bass, arpeggio, melody, pad.
inline constexpr float Quibador::*NIVEIS[5] = { &Quibador::bateria, &Quibador::baixo, &Quibador::arpejo, &Quibador::melodia, &Quibador::pad };

inline void niveis (Quibador& m, float nivel)
{
    for (auto n : NIVEIS)
        m.*n = nivel;
}

inline float pico (const std::vector<float>& x, int de = 0, int ate = -1)
{
    float maior = 0.0f;
    for (int i = de; i < (ate < 0 ? int (x.size()) : ate); ++i)
        maior = std::max (maior, std::abs (x[size_t (i)]));
    return maior;
}

// Root-mean-square level of x[de..ate) in dB.
inline double nivelDb (const std::vector<float>& x, int de, int ate)
{
    double soma = 0.0;
    for (int i = de; i < ate; ++i)
        soma += double (x[size_t (i)]) * double (x[size_t (i)]);
    return 10.0 * std::log10 (soma / double (ate - de));
}
} // namespace escuta
