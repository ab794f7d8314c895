/*
 * Holds each of the 23 host parameters' id, host name and default, in IndiceParametro order: first
 * the fifteen knobs, then the eight selectors. A selector's default is a normalized value; the
 * key's 9/11 matches what program 0's track gives it.
 */
#include "Parametros.h"

namespace quibador
{
const Parametro PARAMS[NUM_PARAMS] = {
    { "bateria", "Bateria", 0.70f },
    { "baixo", "Baixo", 0.70f },
    { "arpejo", "Arpejo", 0.60f },
    { "melodia", "Melodia", 0.65f },
    { "pad", "Pad", 0.55f },
    { "brilho", "Brilho", 0.50f },
    { "resso", "Resso", 0.30f },
    { "pegada", "Pegada", 0.40f },
    { "detune", "Detune", 0.40f },
    { "drive", "Drive", 0.20f },
    { "glitch", "Glitch", 0.00f },
    { "vhs", "VHS", 0.25f },
    { "espaco", "Espaço", 0.35f },
    { "eco", "Eco", 0.30f },
    { "volume", "Volume", 0.70f },
    { "key", "Tom", 9.0f / 11.0f },
    { "scale", "Escala", 0.00f },
    { "progressao", "Progressão", 0.00f },
    { "ritmoBaixo", "Ritmo do baixo", 0.00f },
    { "arpModo", "Modo do arpejo", 0.00f },
    { "ritmoBateria", "Ritmo da bateria", 0.00f },
    { "ima", "Ímã", 0.50f },
    { "arranjo", "Arranjo", 0.00f },
};
} // namespace quibador
