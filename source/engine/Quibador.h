#pragma once

#include "Espaco.h"
#include "Notas.h"
#include "Padroes.h"
#include "../theory/Escalas.h"
#include "../theory/Melodia.h"

#include <cstdint>
#include <vector>

namespace quibador
{
inline namespace QUIBADOR_MOTOR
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

    // Groove, set like the inputs but not among them: swing from 0.5 (straight) to 0.75 on the sixteenths
    // or, with `swingEmColcheias`, on the eighths delays the off-beat notes of the drums, bass, arpeggio and
    // melody (the bar, its chord and the pad stay on the grid); the feel, 0 (none) to 3 (strong), moves the
    // drums and the bass around the grid and their levels around their own. Both depend on the position
    // alone: the same sixteenth always moves the same way, whatever the blocks or where playback started.
    float swing = 0.5f;
    bool swingEmColcheias = false;
    int32_t sentir = 0;
    static constexpr int NUM_SENTIR = quibador::NUM_SENTIR;
    // Largest timing spread (ms) and level spread (fraction) of each feel.
    static constexpr double SENTIR_MS[NUM_SENTIR] = { 0.0, 6.0, 12.0, 20.0 };
    static constexpr float SENTIR_NIVEL[NUM_SENTIR] = { 0.0f, 0.08f, 0.15f, 0.25f };
    // No feel moves a note further than this (quarter notes): less than half the shortest gap between two
    // swung sixteenths, so that no note starts before the previous sixteenth of its part.
    static constexpr double DESVIO_MAXIMO = 0.06;

    // Melody
    Step passos[NUM_PASSOS] {};

    // The progression of one's own: when on, bar n takes grausProprios[n % 4] instead of the factory's.
    bool progressaoPropria = false;
    int32_t grausProprios[4] { 0, 5, 2, 6 };

    // The left hand: the chord degree it leads with (SEM_MAO: the progression leads), and a change that
    // waits for the next beat.
    static constexpr int32_t SEM_MAO = -1000000;
    int32_t grauMao = SEM_MAO;
    int32_t grauPendente = SEM_MAO;
    bool maoPendente = false;

    // Sequencer state (Sequenciador.cpp)
    int64_t proximoPasso = -1;
    double ultimoPpq = -1e9;

    // The notes started and ended in the current block (cleared by whoever runs the engine).
    ListaNotas notas;
    // Where each drum's reported note ends (ppq): at the end of its sixteenth.
    double fimBateria[3] { -1.0, -1.0, -1.0 };

    // Mixer: drums, bass, arpeggio, melody, pad (the group gains: CadeiaMestre.cpp)
    float ganhoSuave[5] {};
    float ganhoAlvo[5] {};

    // Section flags
    bool tocaBateria = true, tocaBaixo = true, tocaArpejo = true, tocaMelodia = true, tocaPad = true;
    bool virada = false;

    // Drums (Bateria.cpp)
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

    // Tonal voices: their controls (ControleDeVozes.cpp), bass, arpeggio and melody (VozesTonais.cpp),
    // the pad (Pad.cpp)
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

    // The master chain's effects (CadeiaMestre.cpp) and the room (Espaco)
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

    // Filter dampings of the voices and of the pad (derivar: they follow `resso` only).
    float kVoz = 2.0f, kPad = 2.0f;

    // The voices' frequencies (bass, arpeggio, melody; pad), recomputed only when their pitch moves.
    float notaCalculada[3] { -1.0f, -1.0f, -1.0f };
    float frequenciaVoz[3] {};
    float notaCalculadaPad[4] { -1.0f, -1.0f, -1.0f, -1.0f };
    float frequenciaPad[4] {};

    // Fast build: the four voice filters' coefficients (bass, arpeggio, melody, pad) as a second-order
    // expansion in the cut-off's exponent around the point where they were last computed in full; they
    // are computed again when a cut-off has moved enough to change its tangent by a 64th, or when the
    // damping changed. Where that happens follows the sound alone, never where runs or blocks are cut.
    struct CortesLentos
    {
        float expoente[4] {};                           // the point (log2 of the cut-off over its base, kept in range)
        float limite[4] { -1.0f, -1.0f, -1.0f, -1.0f }; // how far the exponent may move from it
        float k[4] {};
        float g[3][4] {};                 // tangent: value, first and half the second derivative
        float a1[3][4] {};                // 1 / (1 + g (g + k)): the same
        float minimo[4] {}, maximo[4] {}; // exponents of 16 Hz and of 0.45 of the rate (prepare)
    };
    CortesLentos cortesLentos;
    // Fast build: the drums' decays (kick pitch, body and click, hi-hat; snare gate, body and noise) of
    // the last sample, each the one before times its ratio per sample; computed in full every eighth
    // sample of the drums' own count, and wherever a drum starts or a time constant moves.
    struct DecaimentosBateria
    {
        float valor[8] {}, razao[8] {}; // the decays and their ratios exp (-dt / tau)
        float tempo[3] {};              // the kick's, snare's and hi-hat's times of the last sample
        float tau[2] {};                // the kick body's and the hi-hat's time constants of the ratios
        float porta = -1.0f;            // the snare gate's length of the last run
        uint64_t amostra = 0;
    };
    DecaimentosBateria decaimentos;
    // The voice filters' cut-offs are these times a power of two (bass, arpeggio, melody, pad).
    static constexpr float BASES_CORTE[4] = { 30.0f, 80.0f, 160.0f, 60.0f };

    // Output DC blocker (one pole at 2 Hz): input and output of the last sample, left and right.
    float cDc = 0.0f;
    float dcEntrada[2] {};
    float dcSaida[2] {};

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

    // Plays sixteenth n (n >= 0): every event of it at once, at its place on the grid.
    void passo (int64_t n);

    // The events of one sixteenth, in the order they play when they fall together: the grid's (bar, chord,
    // section, glitch roll), then each part's.
    enum Vez : uint8_t
    {
        VEZ_GRADE,
        VEZ_BUMBO,
        VEZ_CAIXA,
        VEZ_CHIMBAL,
        VEZ_BAIXO,
        VEZ_ARPEJO,
        VEZ_MELODIA,
        NUM_VEZES
    };
    // When event `vez` of sixteenth n plays, in quarter notes: its place on the grid moved by the swing and
    // the feel. The grid's own event comes with the earliest of the parts' (never before a bar line).
    double quando (int64_t n, int vez) const;
    // The level factor the feel gives the note of event `vez` of sixteenth n (1 without feel).
    float nivelSentido (int64_t n, int vez) const;

    // Starts a bar: chord, section, pad voicing.
    void novoCompasso();

    // The host's transport stopped: positions, gates, glitch and sections are reset; sounding envelopes
    // release by themselves.
    void parar();

    // Starts a note on the melody voice (the sequencer's and the note organizer's): no glide, filter
    // envelope and vibrato delay restart, the gate opens until `fim` (ppq; -1: until closed).
    void tocarMelodia (float nota, double fim);

    // Closes the melody voice's gate (the player let go of the key).
    void soltarMelodia();

    // The left hand played a chord on degree `grau` (SEM_MAO: it let go, the progression leads again) at
    // host position ppq, between two samples' clocks. Up to an eighth after a beat it counts for that beat:
    // the chord changes at once and the bass and pad restrike; later, or just before a beat, it waits for
    // the next beat. It stays until the next call (latched). Stopped, it sets the chord the song starts with.
    void acordeDaMao (int32_t grau, double ppq);

    // The chord of bar b from the progression (one's own or the factory's).
    int32_t grauDoCompasso (int64_t b) const;

    // Runs the sequencer alone for one block, without synthesis: `clock` for each of `amostras` samples
    // from `ppq` on, the note list cleared first and filled with the block's notes.
    void sequenciar (double ppq, double ppqPorAmostra, int amostras);

    // The longest run of samples rendered stage by stage, between two of the sequencer's events.
    static constexpr int CORRIDA = 64;

    // Plays samples de..ate-1 of a stretch that starts at host position ppq, ppqPorAmostra apart, into
    // esquerda[0..ate-de) and direita: the sequencer is clocked at every sample while the host plays
    // (tocando), and the samples between its events are rendered in runs of up to CORRIDA, each stage
    // over the whole run. The same bits as clock and process sample by sample, however the samples are
    // cut into calls.
    void tocar (double ppq, double ppqPorAmostra, int de, int ate, bool tocando, float* esquerda, float* direita)
    {
        tocar (ppq, ppqPorAmostra, de, ate, tocando, esquerda, direita, [] (Etapa) {});
    }

    template <class Marca>
    void tocar (double ppq, double ppqPorAmostra, int de, int ate, bool tocando, float* esquerda, float* direita,
                Marca&& marca)
    {
        // A run ends before a sample whose clock brings an event, or at CORRIDA samples.
        int inicio = de;
        for (int i = de; i < ate; ++i)
        {
            notas.amostra = i; // the notes this sample starts or ends are reported at it
            const bool evento = tocando && acompanhar (ppq + double (i) * ppqPorAmostra);
            if ((evento && i > inicio) || i - inicio == CORRIDA)
            {
                marca (ETAPA_RELOGIO);
                renderizar (esquerda + (inicio - de), direita + (inicio - de), i - inicio, marca);
                inicio = i;
            }
            if (evento)
                tocarEventos (ppq + double (i) * ppqPorAmostra);
        }
        marca (ETAPA_RELOGIO);
        if (ate > inicio)
            renderizar (esquerda + (inicio - de), direita + (inicio - de), ate - inicio, marca);
    }

    // Renders n (1..CORRIDA) samples in which the sequencer does nothing.
    void renderizar (float* esquerda, float* direita, int n)
    {
        renderizar (esquerda, direita, n, [] (Etapa) {});
    }

    // Renders one stereo sample.
    void process (float& esquerda, float& direita) { renderizar (&esquerda, &direita, 1); }

    // The stages of a run, for measuring: `marca` is called after each with the stage just done
    // (ETAPA_RELOGIO: the sequencer's clock and events before a run).
    enum Etapa
    {
        ETAPA_GANHOS,
        ETAPA_BATERIA,
        ETAPA_CONTROLES,
        ETAPA_TONAIS,
        ETAPA_PAD,
        ETAPA_MISTURA,
        ETAPA_SALA,
        ETAPA_ECO,
        ETAPA_BRILHO,
        ETAPA_DRIVE,
        ETAPA_GLITCH,
        ETAPA_CRUSH,
        ETAPA_FITA,
        ETAPA_SAIDA,
        ETAPA_RELOGIO,
        NUM_ETAPAS
    };
    static const char* const NOMES_ETAPAS[NUM_ETAPAS];

    // Each stage runs over the whole run before the next starts: the work of one stage on successive
    // samples is independent but for its own recursions, so the processor overlaps it.
    template <class Marca>
    void renderizar (float* esquerda, float* direita, int n, Marca&& marca)
    {
        ganhos (n);
        marca (ETAPA_GANHOS);
        tocarBateria (n);
        marca (ETAPA_BATERIA);
        tocarVozes (n, marca);
        mestre (n, esquerda, direita, marca);
    }

    // c(tau): the one-pole coefficient of a time constant in seconds.
    float coeficiente (float tau) const;

    // The 23 inputs in parameter order.
    static constexpr int NUM_ENTRADAS = 23;
    static float Quibador::*const ENTRADAS[NUM_ENTRADAS];
    void lerEntradas (float (&valores)[NUM_ENTRADAS]) const
    {
        for (int i = 0; i < NUM_ENTRADAS; ++i)
            valores[i] = this->*ENTRADAS[i];
    }
    void definirEntradas (const float (&valores)[NUM_ENTRADAS])
    {
        for (int i = 0; i < NUM_ENTRADAS; ++i)
            this->*ENTRADAS[i] = valores[i];
    }

    // The three stage groups of one sample, in the order process runs them (single-sample forms of the
    // run stages, for tests).
    void tocarBateria (float& bumbo, float& caixa, float& chimbal);
    void tocarVozes (float& somBaixo, float& somArpejo, float& somMelodia, float& padE, float& padD);
    void mestre (const float (&ganhos)[5], float bumbo, float caixa, float chimbal, float somBaixo, float somArpejo,
                 float somMelodia, float padE, float padD, float& esquerda, float& direita);

private:
    // Per-sample values of the tonal voices, computed together (ETAPA_CONTROLES): what the voices that
    // sound need of that sample.
    struct Controles
    {
        bool soa[4] {};         // bass, arpeggio, melody, pad sound this sample
        float frequencia[3] {}; // bass, arpeggio, melody (with vibrato)
        CoefSvf filtro[4];      // bass, arpeggio, melody, pad
        float env[3] {};        // amplitude envelopes of bass, arpeggio, melody
        float envFiltro[3] {};  // filter envelopes of the same (the bass uses its accent instead)
        float acento = 0.0f;    // the bass's accent
        float nivelPad = 0.0f;  // the pad's envelope times its chord envelope
    };

    // The signals of one run between stages.
    struct Corrida
    {
        float g[5][CORRIDA];
        float bumbo[CORRIDA], caixa[CORRIDA], chimbal[CORRIDA];
        float ruidoFita[2][CORRIDA];
        Controles controles[CORRIDA];
        float baixo[CORRIDA], arpejo[CORRIDA], melodia[CORRIDA], padE[CORRIDA], padD[CORRIDA];
        float secoE[CORRIDA], secoD[CORRIDA], envioSala[CORRIDA], envioEco[CORRIDA];
        float salaE[CORRIDA], salaD[CORRIDA];
        float x[2][CORRIDA];
    };
    Corrida corrida;

    // The clock's bookkeeping of a host position (jumps, the last position seen): true when this
    // position brings an event (the transport starts, a gate closes, a sixteenth is due).
    bool acompanhar (double ppq);
    // The events of a position that acompanhar announced.
    void tocarEventos (double ppq);

    template <class Marca>
    void tocarVozes (int n, Marca&& marca)
    {
        controlarVozes (n);
        marca (ETAPA_CONTROLES);
        tocarTonais (n);
        marca (ETAPA_TONAIS);
        tocarPad (n);
        marca (ETAPA_PAD);
    }

    template <class Marca>
    void mestre (int n, float* esquerda, float* direita, Marca&& marca)
    {
        misturar (n);
        marca (ETAPA_MISTURA);
        sala.processar (corrida.envioSala, tempoSala, corrida.salaE, corrida.salaD, n);
        marca (ETAPA_SALA);
        ecoar (n);
        marca (ETAPA_ECO);
        aplicarBrilho (n);
        marca (ETAPA_BRILHO);
        saturar (n);
        marca (ETAPA_DRIVE);
        repetirGlitch (n);
        marca (ETAPA_GLITCH);
        esmagar (n);
        marca (ETAPA_CRUSH);
        passarFita (n);
        marca (ETAPA_FITA);
        limitar (n, esquerda, direita);
        marca (ETAPA_SAIDA);
    }

    // Group gains glide to their targets; sections mute groups only while the host plays.
    void ganhos (int n);
    // The drums (and the tape's noise draws, which follow theirs in the one noise sequence).
    void tocarBateria (int n, bool sortearFita = true);
    struct CorridaBateria;
    bool temposDaBateria (int n, CorridaBateria& b);
    void calarBateria (int n, bool sortearFita);
    void decaimentosDaBateria (int n, CorridaBateria& b);
    void fasesERuidosDaBateria (int n, CorridaBateria& b, bool sortearFita);
    void corposDaBateria (int n, CorridaBateria& b);

    // Tonal voices: envelopes, then pitch, cut-off and filter coefficients of the voices that sound.
    void controlarVozes (int n);
    void envelopes (int n, float (*fases)[2], float* notaMelodia, float* tempoMelodia, float* envFiltroBaixo, float* envAcordes);
    void alturas (int n, const float* notaMelodia, const float* tempoMelodia, const float (*senos)[2]);
    void coeficientesExatos (int n, const float* envFiltroBaixo, const float (*senos)[2], const float* envAcordes);
    void coeficientesLentos (int n, const float* envFiltroBaixo, const float (*senos)[2], const float* acordes);
    void tocarTonais (int n); // bass, arpeggio and melody
    void tocarPad (int n);

    // Master chain stages, in order.
    void misturar (int n);
    void ecoar (int n);
    void aplicarBrilho (int n);
    void saturar (int n);
    void repetirGlitch (int n);
    void esmagar (int n);
    void passarFita (int n);
    void limitar (int n, float* esquerda, float* direita);

    // The events of sixteenth proximoPasso already played, a bit per Vez, and when each plays.
    uint8_t feitos = 0;
    struct TemposDoPasso
    {
        int64_t passo = -1;
        float swing = 0.0f;
        bool colcheias = false;
        int32_t sentir = -1;
        float bpm = 0.0f;
        double t[NUM_VEZES] {};
    };
    mutable TemposDoPasso temposDoPasso;
    // The next event of sixteenth proximoPasso not played yet, and when it plays.
    int proximaVez (double& quandoToca) const;
    // Plays event `vez` of sixteenth n at position t.
    void tocarVez (int64_t n, int vez, double t);
    // How far the swing and the feel move event `vez` (a part's) of sixteenth n, in quarter notes.
    double atrasoSwing (int64_t n) const;
    double desvioSentido (int64_t n, int vez) const;

    // Sequencer stages of one sixteenth, in order (after novoCompasso when the bar changes).
    void rolarGlitch (int64_t n);
    void dispararBateria (Parte tambor, int pos, double t, float fator);
    void dispararBaixo (int pos, double t, int k, const Escala& escala, float fator);
    void dispararArpejo (int64_t n, int pos, double t, int k, const Escala& escala);
    void dispararMelodia (int64_t n, double t, int k, const Escala& escala);
    // The pad chord of a new bar.
    void vozearPad();
    // The left hand's chord takes over at ppq t: the chord changes, the pad revoices and, when
    // `reatacar`, the bass restrikes on the new root.
    void aplicarMao (int32_t grau, double t, bool reatacar);

    void tocarNota (Voz& voz, float nota, double fim, uint8_t velocidade = VELOCIDADE_FIXA);
    // The voice's gate closes: its reported note ends.
    void fecharGate (Voz& voz);
    Parte parteDe (const Voz& voz) const { return &voz == &vozBaixo ? PARTE_BAIXO : &voz == &vozArpejo ? PARTE_ARPEJO
                                                                                                       : PARTE_MELODIA; }
};

// The 23 inputs in parameter order (the parameter table is checked against this list).
inline constexpr float Quibador::*const Quibador::ENTRADAS[Quibador::NUM_ENTRADAS] = {
    &Quibador::bateria,
    &Quibador::baixo,
    &Quibador::arpejo,
    &Quibador::melodia,
    &Quibador::pad,
    &Quibador::brilho,
    &Quibador::resso,
    &Quibador::pegada,
    &Quibador::detune,
    &Quibador::drive,
    &Quibador::glitch,
    &Quibador::vhs,
    &Quibador::espaco,
    &Quibador::eco,
    &Quibador::volume,
    &Quibador::key,
    &Quibador::scale,
    &Quibador::progressao,
    &Quibador::ritmoBaixo,
    &Quibador::arpModo,
    &Quibador::ritmoBateria,
    &Quibador::ima,
    &Quibador::arranjo,
};
} // namespace QUIBADOR_MOTOR
} // namespace quibador
