#pragma once

#include "Espaco.h"
#include "../theory/Melodia.h"

#include <cstdint>
#include <vector>

namespace quibador
{
// State-variable filter state: two integrators and the last band-pass and high-pass outputs.
struct Svf
{
    float ic1 = 0.0f;
    float ic2 = 0.0f;
    float banda = 0.0f;
    float agudo = 0.0f;
};

// Coefficients of that filter for one cut-off and damping.
struct CoefSvf
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 2.0f;
};

// One tonal voice (bass, arpeggio, melody).
struct Voz
{
    float fase[3] {};
    Svf filtro;
    float env = 0.0f;
    float envFiltro = 0.0f;
    float nota = 60.0f;
    float alvo = 60.0f;
    float tempo = 0.0f;
    bool gate = false;
    bool ligada = false;
    double fim = -1.0;
};

// One of the pad's four voices: three oscillators, a filter per side.
struct VozPad
{
    float fase[3] {};
    Svf filtroE;
    Svf filtroD;
    float nota = 57.0f;
    float alvo = 57.0f;
};

// The whole sound: sequencer, voices, master chain and room, in one plain object. The processor copies
// the 23 inputs (and the melody, when it changed) in before every block, calls derivar, then clock and
// process for every sample. Nothing here allocates after prepare.
class Quibador
{
public:
    // Sequencer outputs
    int32_t compasso = -1;
    int32_t passoAtual = -1;
    int32_t passoMelodia = -1;
    int32_t acorde = 0;
    int32_t secao = -1;
    int32_t contBumbo = 0;
    int32_t contCaixa = 0;
    int32_t contBaixo = 0;
    int32_t contArpejo = 0;
    int32_t contMelodia = 0;
    bool glitchAtivo = false;
    bool rodando = false;
    float sampleRate = 48000.0f;
    float bpm = 120.0f;

    // Inputs: the raw 0..1 value of the parameter of the same ID
    float bateria = 0.0f, baixo = 0.0f, arpejo = 0.0f, melodia = 0.0f, pad = 0.0f;
    float brilho = 0.0f, resso = 0.0f, pegada = 0.0f, detune = 0.0f, drive = 0.0f;
    float glitch = 0.0f, vhs = 0.0f, espaco = 0.0f, eco = 0.0f, volume = 0.0f;
    float key = 0.0f, scale = 0.0f, progressao = 0.0f, ritmoBaixo = 0.0f, arpModo = 0.0f;
    float ritmoBateria = 0.0f, ima = 0.0f, arranjo = 0.0f;

    // Melody
    Step passos[NUM_PASSOS] {};

    // Sequencer state
    int64_t proximoPasso = -1;
    double ultimoPpq = -1e9;

    // Mixer: drums, bass, arpeggio, melody, pad
    float ganhoSuave[5] {};
    float ganhoAlvo[5] {};

    // Section flags
    bool tocaBateria = true, tocaBaixo = true, tocaArpejo = true, tocaMelodia = true, tocaPad = true;
    bool virada = false;

    // Drums
    float bumboT = 9.0f;
    float bumboVel = 0.0f;
    float bumboFase = 0.0f;
    float caixaT = 9.0f;
    float caixaVel = 0.0f;
    float caixaFase = 0.0f;
    float chimbalT = 9.0f;
    float chimbalVel = 0.0f;
    float chimbalDecai = 0.04f;
    Svf caixaFiltro;
    Svf chimbalFiltro;
    uint32_t ruido = 1313;

    // Tonal voices
    Voz vozBaixo;
    Voz vozArpejo;
    Voz vozMelodia;
    float panArpejo = 0.0f;
    float faseVibrato = 0.0f;
    VozPad vozesPad[4];
    float envPad = 0.0f;
    float faseLfoPad = 0.0f;
    float acentoBaixo = 0.0f;
    float envAcorde = 1.0f;
    float sustentoPad = 0.5f;
    float cAcorde = 0.0f;
    bool padComAcorde = false;

    // Effects
    Espaco sala;
    std::vector<float> ecoE, ecoD;
    std::vector<float> capturaE, capturaD;
    std::vector<float> fitaE, fitaD;
    uint64_t posEco = 0;
    uint64_t posCaptura = 0;
    uint64_t posFita = 0;
    uint64_t inicioRepeticao = 0;
    float ecoFiltro[2] {};
    float fitaFiltro[4] {};
    float faseFita[2] {};
    float amostraRetida[2] {};
    int32_t tamanhoRepeticao = 0;
    int32_t posRepeticao = 0;
    int32_t contRetencao = 0;

    // Fixed one-pole coefficients (prepare)
    float cAtaqueArpejo = 0.0f, cAtaqueBaixo = 0.0f, cAtaqueMelodia = 0.0f, cSolturaBaixo = 0.0f;
    float cSuave = 0.0f, cSolturaMelodia = 0.0f, cGlideMelodia = 0.0f, cAtaquePad = 0.0f;
    float cSolturaPad = 0.0f, cGlidePad = 0.0f;

    // Derived values (derivar)
    float cEnvFiltroBaixo = 0.0f, cEnvFiltroArpejo = 0.0f, cEnvFiltroMelodia = 0.0f;
    float razaoDetune15 = 1.0f, razaoDetune26 = 1.0f, razaoDetune60 = 1.0f;
    float espalhamento = 0.0f;
    float ganhoBrilho = 1.0f, cBrilho = 0.0f;
    float brilhoFiltro[2] {};
    float duracaoBaixo = 0.0f, duracaoArpejo = 0.0f, duracaoMelodia = 0.0f;
    float ganhoSeco = 1.0f;
    float cAcentoBaixo = 0.0f;
    float decaiBumbo = 0.0f, portaCaixa = 0.0f;
    float ressonancia = 0.0f;
    float ganhoDrive = 1.0f, compensaDrive = 1.0f;
    float niveisCrush = 4096.0f, misturaCrush = 0.0f;
    float ganhoFita = 1.0f, compensaFita = 1.0f, cFita = 0.0f;
    float tempoSala = 0.5f, retornoSala = 0.0f;
    float retornoEco = 0.0f, realimentaEco = 0.0f;
    float ganhoVolume = 1.0f;
    int32_t fatorRetencao = 1;

    // Filter coefficients of the drums' constant cut-offs (prepare).
    CoefSvf coefCaixa;
    CoefSvf coefChimbal;

    // The pad voices' frequencies, recomputed only when their pitch moves.
    float notaCalculadaPad[4] { -1.0f, -1.0f, -1.0f, -1.0f };
    float frequenciaPad[4] {};

    Quibador() = default;
    Quibador (Quibador&&) = default;
    Quibador& operator= (Quibador&&) = default;
    Quibador (const Quibador&) = delete;
    Quibador& operator= (const Quibador&) = delete;

    // Resets everything but the inputs and the melody for a new sample rate, and sizes every buffer.
    void prepare (double taxa);

    // Recomputes every derived value from the inputs and the sample rate (once per block).
    void derivar();

    // Advances the sequencer to a host position in quarter notes. Positions before 0 (pre-roll) play
    // nothing: the first sixteenth played is the one at position 0.
    void clock (double ppq);

    // Plays sixteenth n (n >= 0).
    void passo (int64_t n);

    // Starts a bar: chord, section, pad voicing.
    void novoCompasso();

    // Renders one stereo sample.
    void process (float& esquerda, float& direita);

    // c(tau): the one-pole coefficient of a time constant in seconds.
    float coeficiente (float tau) const;

    // The 23 inputs in parameter order.
    static constexpr int NUM_ENTRADAS = 23;
    static float Quibador::* const ENTRADAS[NUM_ENTRADAS];

    // The stages of one sample, in the order process runs them.
    void tocarBateria (float& bumbo, float& caixa, float& chimbal);
    void tocarVozes (float& baixo, float& arpejo, float& melodia, float& padE, float& padD);
    void mestre (const float (&ganhos)[5], float bumbo, float caixa, float chimbal, float baixo, float arpejo,
                 float melodia, float padE, float padD, float& esquerda, float& direita);

private:
    void tocarNota (Voz& voz, float nota, double fim);
};
} // namespace quibador
