#pragma once

namespace quibador
{
struct Parametro
{
    const char* id;
    const char* nome;
    float padrao;
};

constexpr int NUM_PARAMS = 23;

// The 23 host parameters, in host order (and the order of the engine's inputs).
extern const Parametro PARAMS[NUM_PARAMS];

// Indices into PARAMS of the parameters other code names directly.
enum IndiceParametro
{
    P_BATERIA, P_BAIXO, P_ARPEJO, P_MELODIA, P_PAD, P_BRILHO, P_RESSO, P_PEGADA, P_DETUNE, P_DRIVE,
    P_GLITCH, P_VHS, P_ESPACO, P_ECO, P_VOLUME, P_KEY, P_SCALE, P_PROGRESSAO, P_RITMO_BAIXO, P_ARP_MODO,
    P_RITMO_BATERIA, P_IMA, P_ARRANJO
};

// The fifteen level, sound and effect parameters that a program's sound sets (indices 0..14).
constexpr int NUM_SOM = 15;
} // namespace quibador
