/*
 * Defines program 0's name and category, the twelve factory presets and valoresPrograma, which
 * turns a program number into its full parameter set and melody. Each preset has a category, a
 * name, fifteen sound values, six selector indices and a melody in text form. A compile-time check
 * ties program 0's track to the parameters' own defaults, so that valoresPrograma gives the same
 * values for program 0 whether they are read from the track or from the defaults.
 */
#include "Programas.h"

#include "../theory/Seletor.h"

namespace quibador
{
const char* const NOME_PADRAO = "Padrão";
const char* const CATEGORIA_PADRAO = "SOM PRONTO";

// Program 0's track is the parameters' defaults.
constexpr bool faixaPadraoConfere()
{
    for (int t = 0; t < NUM_FAIXA; ++t)
        if (valorSeletor (FAIXA_PADRAO[t], opcoes (PARAMETROS_FAIXA[t])) != PARAMS[PARAMETROS_FAIXA[t]].padrao)
            return false;
    return true;
}
// The build fails if a selector default in PARAMS and its index in FAIXA_PADRAO stop agreeing.
static_assert (faixaPadraoConfere());

// Each row gives its sound values in PARAMS order 0..14 and its track indices in PARAMETROS_FAIXA
// order (key, scale, progression, bass rhythm, arpeggio mode, drum rhythm); lerMelodia reads the
// melody text.
const Preset PRESETS[NUM_PRESETS] = {
    { "Synthwave", "Neon Planalto", { 0.70f, 0.70f, 0.60f, 0.65f, 0.55f, 0.55f, 0.30f, 0.40f, 0.45f, 0.20f, 0.00f, 0.20f, 0.35f, 0.35f, 0.70f }, { 9, 0, 0, 0, 0, 0 }, "5 . 5 6 5_ . 3 . 1 . 2 3_ . 2 1 ." },
    { "Synthwave", "Alvorada 2087", { 0.65f, 0.65f, 0.70f, 0.60f, 0.65f, 0.65f, 0.25f, 0.50f, 0.60f, 0.15f, 0.00f, 0.15f, 0.45f, 0.40f, 0.70f }, { 4, 0, 4, 2, 2, 0 }, "1 2 3_ . 5 . 3 2 1_ . . 7, 1_ . . ." },
    { "Synthwave", "Fita Cassete Vermelha", { 0.70f, 0.70f, 0.55f, 0.65f, 0.55f, 0.45f, 0.35f, 0.45f, 0.50f, 0.25f, 0.00f, 0.60f, 0.35f, 0.30f, 0.70f }, { 2, 2, 1, 1, 3, 0 }, "3 . 4 5_ . 7 6 5 3_ . 2 3 1_ . . ." },
    { "Darkwave", "Catedral de Concreto", { 0.60f, 0.75f, 0.35f, 0.50f, 0.75f, 0.35f, 0.40f, 0.70f, 0.50f, 0.30f, 0.00f, 0.30f, 0.65f, 0.25f, 0.70f }, { 4, 1, 5, 3, 1, 1 }, "1_ . 2 3_ . 2 1 7,_ . . 5,_ . 7, 1_ . ." },
    { "Darkwave", "Brasília Gótica", { 0.70f, 0.75f, 0.45f, 0.55f, 0.60f, 0.40f, 0.50f, 0.35f, 0.35f, 0.35f, 0.00f, 0.25f, 0.50f, 0.30f, 0.70f }, { 11, 0, 2, 4, 0, 3 }, "5 5 6 5 3_ . 2 3 1 1 2 3 5_ . . ." },
    { "Darkwave", "Chuva Ácida", { 0.55f, 0.70f, 0.50f, 0.60f, 0.60f, 0.30f, 0.60f, 0.55f, 0.40f, 0.30f, 0.10f, 0.35f, 0.60f, 0.45f, 0.70f }, { 0, 3, 6, 3, 2, 4 }, "8 . 7 5_ . 6 5 3_ . 4 3 2_ . 7, 1_ ." },
    { "Cyberpunk", "Companheiro.exe", { 0.75f, 0.75f, 0.55f, 0.65f, 0.45f, 0.60f, 0.55f, 0.30f, 0.30f, 0.45f, 0.25f, 0.20f, 0.30f, 0.30f, 0.70f }, { 5, 5, 7, 1, 4, 2 }, "1 1 8 1 7 1 5 6 1 1 8 1 5 4 3 2" },
    { "Cyberpunk", "Picanha Binária", { 0.75f, 0.80f, 0.60f, 0.60f, 0.45f, 0.70f, 0.45f, 0.25f, 0.35f, 0.50f, 0.40f, 0.15f, 0.25f, 0.35f, 0.70f }, { 7, 4, 3, 0, 4, 2 }, "1 . 2 3 . 5 3 2 1 . 2 3 . 7, 1_ ." },
    { "Cyberpunk", "Estrela de Silício", { 0.70f, 0.70f, 0.65f, 0.70f, 0.50f, 0.75f, 0.35f, 0.35f, 0.55f, 0.30f, 0.15f, 0.10f, 0.40f, 0.45f, 0.70f }, { 1, 0, 1, 2, 3, 0 }, "5 6 8 6 5_ . 3 5 6 5 3 2 1_ . . ." },
    { "Pesado", "Decreto 24600", { 0.80f, 0.80f, 0.50f, 0.60f, 0.50f, 0.55f, 0.50f, 0.35f, 0.40f, 0.70f, 0.30f, 0.30f, 0.35f, 0.30f, 0.68f }, { 2, 1, 2, 1, 0, 2 }, "1 1 2 1 5_ . 4 3 1 1 2 1 7,_ . 1 ." },
    { "Pesado", "Ciborgue em Fúria", { 0.80f, 0.85f, 0.55f, 0.55f, 0.45f, 0.50f, 0.60f, 0.25f, 0.45f, 0.80f, 0.50f, 0.25f, 0.30f, 0.25f, 0.66f }, { 4, 0, 0, 0, 1, 3 }, "8 7 5 8 7 5 4 5 3 . 3 4 5_ . . ." },
    { "Pesado", "Motor de Fusão", { 0.80f, 0.80f, 0.60f, 0.65f, 0.55f, 0.65f, 0.40f, 0.40f, 0.60f, 0.60f, 0.10f, 0.20f, 0.45f, 0.40f, 0.68f }, { 9, 3, 4, 1, 2, 0 }, "1_ . 3 5_ . 8 7 5_ . 6 5 3_ . 2 1_ ." },
};

void valoresPrograma (int programa, float (&valores)[NUM_PARAMS], Step (&passos)[NUM_PASSOS])
{
    // Any number outside 1..12, such as -1 or 13, gives program 0, so PRESETS is never indexed out
    // of range.
    const bool padrao = programa <= 0 || programa >= NUM_PROGRAMAS;
    for (int i = 0; i < NUM_PARAMS; ++i)
        valores[i] = i < NUM_SOM && ! padrao ? PRESETS[programa - 1].som[i] : PARAMS[i].padrao;
    const int32_t* faixa = padrao ? FAIXA_PADRAO : PRESETS[programa - 1].faixa;
    // Each selector index becomes the parameter's value for that many choices; for example, index
    // 9 for the key, out of 12, gives the key's default.
    for (const auto p : PARAMETROS_FAIXA)
        valores[p] = valorSeletor (*faixa++, opcoes (p));
    // The steps are zeroed first, as puxarFaixa does before its own call to lerMelodia.
    for (auto& p : passos)
        p = {};
    lerMelodia (padrao ? MELODIA_PADRAO : PRESETS[programa - 1].melodia, passos);
}
} // namespace quibador
