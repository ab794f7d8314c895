#pragma once

#include "Parametros.h"

#include "../theory/Melodia.h"

#include <cstdint>

namespace quibador
{
// The six track selectors a program's track sets, in `faixa` order.
constexpr int NUM_FAIXA = 6;
inline constexpr IndiceParametro PARAMETROS_FAIXA[NUM_FAIXA] = { P_KEY, P_SCALE, P_PROGRESSAO, P_RITMO_BAIXO, P_ARP_MODO, P_RITMO_BATERIA };

// A factory program: its sound (the fifteen level/sound/effect values) is applied on selection,
// its track (six selector indices and a melody) only when the user pulls it.
struct Preset
{
    const char* categoria;
    const char* nome;
    float som[NUM_SOM];
    int32_t faixa[NUM_FAIXA]; // selector indices, in PARAMETROS_FAIXA order
    const char* melodia;
};

constexpr int NUM_PRESETS = 12;
constexpr int NUM_PROGRAMAS = NUM_PRESETS + 1; // program 0, "Padrão", is the defaults

extern const Preset PRESETS[NUM_PRESETS];

// Program 0's name and track; its sound is the parameters' defaults.
extern const char* const NOME_PADRAO;
extern const char* const CATEGORIA_PADRAO;
inline constexpr int32_t FAIXA_PADRAO[NUM_FAIXA] = { 9, 0, 0, 0, 0, 0 };

// The 23 parameter values and the melody of a program with its track pulled, as the processor has them
// after setCurrentProgram and puxarFaixa; "arranjo" and the other parameters no program sets keep their
// defaults.
void valoresPrograma (int programa, float (&valores)[NUM_PARAMS], Step (&passos)[NUM_PASSOS]);
} // namespace quibador
