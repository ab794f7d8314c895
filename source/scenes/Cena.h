#pragma once

#include <cstdint>

// The scene snapshot every animated element draws from. Times are in seconds of the editor's own clock
// `agora`; -9 means long ago.
struct Cena
{
    double agora = 0.0;
    double tBumbo = -9.0;
    double tCaixa = -9.0;
    double tBaixo = -9.0;
    double tArpejo = -9.0;
    double tMelodia = -9.0;
    double tAcorde = -9.0;
    double tGlitch = -9.0;
    double tGravado = -9.0;
    double tDecreto = -9.0;
    double tBatida = -9.0;
    bool tocando = false;
    bool gravando = true;
    int32_t batidas = 0;
    int32_t compasso = -1;
    int32_t passoAtual = -1;
    int32_t passoMelodia = -1;
    int32_t acorde = 0;
    int32_t secao = -1;
    int32_t passoGravado = -1;
    float envMelodia = 0.0f;
    float nivel = 0.0f;
    float bpm = 120.0f;
    float glitch = 0.0f;
    int32_t tom = 9;
    int32_t escala = 0;
    int32_t progressao = 0;
    // One's own progression, when on: the cards and the selector show it.
    bool propria = false;
    int32_t grausProprios[4] { 0, 5, 2, 6 };

    // A flash for time stamp x with time constant tau: exp(-(agora - x) / tau), or exactly 0 when x < -1
    // or once it has decayed below FLASH_MINIMO (too little to change a pixel).
    float flash (double x, double tau) const;
    static constexpr float FLASH_MINIMO = 1.0f / 4096.0f;
};
