#pragma once

#include "../engine/Padroes.h"
#include "../engine/Quibador.h"
#include "../theory/Escalas.h"
#include "../theory/Ima.h"

namespace quibador
{
// Indices of the 23 host parameters, in host order.
enum IndiceParametro
{
    P_BATERIA,
    P_BAIXO,
    P_ARPEJO,
    P_MELODIA,
    P_PAD,
    P_BRILHO,
    P_RESSO,
    P_PEGADA,
    P_DETUNE,
    P_DRIVE,
    P_GLITCH,
    P_VHS,
    P_ESPACO,
    P_ECO,
    P_VOLUME,
    P_KEY,
    P_SCALE,
    P_PROGRESSAO,
    P_RITMO_BAIXO,
    P_ARP_MODO,
    P_RITMO_BATERIA,
    P_IMA,
    P_ARRANJO
};

constexpr int NUM_PARAMS = 23;

// The fifteen level, sound and effect parameters that a program's sound sets (indices 0..14): the knobs.
constexpr int NUM_SOM = 15;

// The table names the engine input of each parameter, so it belongs to the engine build it is compiled
// with (fast or exact, see Variante.h).
inline namespace QUIBADOR_MOTOR
{
struct Parametro
{
    IndiceParametro indice;
    const char* id;
    const char* nome; // the host's name; its capitals label the knob
    float padrao;
    float Quibador::*entrada; // the engine input it feeds
    int opcoes;               // a selector's number of choices (its table's size); 0 for a continuous value
    const char* descricao;    // what it does, for hosts that show a parameter's description (UTF-8)
};

// The one table of the parameters: everything else (the engine's inputs, the knobs, the selectors, the
// programs) is read from it or checked against it below.
inline constexpr Parametro PARAMS[NUM_PARAMS] = {
    { P_BATERIA, "bateria", "Bateria", 0.70f, &Quibador::bateria, 0, u8"Volume da bateria: bumbo, caixa e chimbal" },
    { P_BAIXO, "baixo", "Baixo", 0.70f, &Quibador::baixo, 0, u8"Volume do baixo" },
    { P_ARPEJO, "arpejo", "Arpejo", 0.60f, &Quibador::arpejo, 0, u8"Volume do arpejo" },
    { P_MELODIA, "melodia", "Melodia", 0.65f, &Quibador::melodia, 0, u8"Volume da melodia e das notas tocadas no teclado" },
    { P_PAD, "pad", "Pad", 0.55f, &Quibador::pad, 0, u8"Volume do pad de quatro vozes" },
    { P_BRILHO, "brilho", "Brilho", 0.50f, &Quibador::brilho, 0, u8"Brilho: abertura dos filtros e agudos da saída" },
    { P_RESSO, "resso", "Resso", 0.30f, &Quibador::resso, 0, u8"Ressonância dos filtros" },
    { P_PEGADA, "pegada", "Pegada", 0.40f, &Quibador::pegada, 0, u8"Pegada: duração das notas e rapidez dos envelopes de filtro" },
    { P_DETUNE, "detune", "Detune", 0.40f, &Quibador::detune, 0, u8"Desafinação dos osciladores e abertura estéreo" },
    { P_DRIVE, "drive", "Drive", 0.20f, &Quibador::drive, 0, u8"Saturação da cadeia de saída" },
    { P_GLITCH, "glitch", "Glitch", 0.00f, &Quibador::glitch, 0, u8"Glitch: redução de bits, retenção de amostras e repetições" },
    { P_VHS, "vhs", "VHS", 0.25f, &Quibador::vhs, 0, u8"VHS: oscilação e perda de agudos de fita" },
    { P_ESPACO, "espaco", "Espaço", 0.35f, &Quibador::espaco, 0, u8"Espaço: tamanho e nível da sala" },
    { P_ECO, "eco", "Eco", 0.30f, &Quibador::eco, 0, u8"Eco pingue-pongue: nível e realimentação" },
    { P_VOLUME, "volume", "Volume", 0.70f, &Quibador::volume, 0, u8"Volume de saída (0 dB no padrão)" },
    { P_KEY, "key", "Tom", 9.0f / 11.0f, &Quibador::key, NUM_NOTAS, u8"Tom: 12 escolhas, de C a B" },
    { P_SCALE, "scale", "Escala", 0.00f, &Quibador::scale, NUM_ESCALAS, u8"Escala: 9 escolhas" },
    { P_PROGRESSAO, "progressao", "Progressão", 0.00f, &Quibador::progressao, NUM_PROGRESSOES, u8"Progressão de quatro compassos: 8 escolhas" },
    { P_RITMO_BAIXO, "ritmoBaixo", "Ritmo do baixo", 0.00f, &Quibador::ritmoBaixo, NUM_RITMOS_BAIXO, u8"Ritmo do baixo: 5 escolhas" },
    { P_ARP_MODO, "arpModo", "Modo do arpejo", 0.00f, &Quibador::arpModo, NUM_ARPEJOS, u8"Modo do arpejo: 5 escolhas" },
    { P_RITMO_BATERIA, "ritmoBateria", "Ritmo da bateria", 0.00f, &Quibador::ritmoBateria, NUM_BATERIAS, u8"Ritmo da bateria: 5 escolhas" },
    { P_IMA, "ima", "Ímã", 0.50f, &Quibador::ima, NUM_IMAS, u8"Ímã de acorde da melodia: livre, tempos fortes ou total" },
    { P_ARRANJO, "arranjo", "Arranjo", 0.00f, &Quibador::arranjo, NUM_ARRANJOS, u8"Arranjo: loop de quatro compassos ou faixa de 32 compassos" },
};

// A selector parameter's number of choices.
constexpr int opcoes (IndiceParametro p) { return PARAMS[p].opcoes; }

namespace detalhe
{
constexpr bool tabelaConfere()
{
    static_assert (NUM_PARAMS == Quibador::NUM_ENTRADAS, "one engine input per parameter");
    for (int i = 0; i < NUM_PARAMS; ++i)
    {
        if (PARAMS[i].indice != i || PARAMS[i].entrada != Quibador::ENTRADAS[i])
            return false;
        if ((i < NUM_SOM) != (PARAMS[i].opcoes == 0)) // the knobs are continuous, the rest selectors
            return false;
    }
    return true;
}
} // namespace detalhe
static_assert (detalhe::tabelaConfere(), "the parameter table must follow the enum and the engine's inputs, in order");
} // namespace QUIBADOR_MOTOR
} // namespace quibador
