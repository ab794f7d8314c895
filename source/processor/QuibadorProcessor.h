#pragma once

#include "../engine/Quibador.h"
#include "../theory/Melodia.h"
#include "ControlesMidi.h"
#include "Evento.h"
#include "Historico.h"
#include "Parametros.h"
#include "ProgramasDoUsuario.h"
#include "SaidaMidi.h"
#include "Transporte.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// The object the host talks to: parameters, the engine, the melody, programs, saved state, the intro clip,
// the event queue for the editor and the values the editor animates from.
class QuibadorProcessor : public juce::AudioProcessor
{
public:
    QuibadorProcessor();
    ~QuibadorProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // Bypassed: silence, no MIDI through, and the notes sent live are ended.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    // The saved state's format version ("versaoEstado"; a state without it was saved before versions).
    static constexpr int VERSAO_ESTADO = 1;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    // Organises one incoming note-on (audio thread): snap to the scale, play it, record it while playing.
    void organizar (int nota, bool tocando, double ppq);

    // A key below the split with the left hand on (audio thread), and the held chord read once the keys
    // of a sample are in: again when a key was pressed; letting go of every key returns to the
    // progression only when asked to.
    void maoTocou (int nota, bool liga);
    void lerMao (bool tocando, double ppq);

    // Applies the current program's track: key, scale, progression, rhythms and melody.
    void puxarFaixa();

    // The player's own programs: the current sound, track and melody as one program called `nome`; and a
    // program applied as a program's sound and a pull of its track together (the program number stays).
    programas::Programa programaAtual (const juce::String& nome) const;
    void carregarPrograma (const programas::Programa& programa);
    // The program number alone (0..12), its sound not applied: the history setting it back.
    void definirNumeroDoPrograma (int indice);
    // Counts program selections and state restores, so that the editor can tell whether a program of the
    // player's it loaded is still what the sound came from.
    std::atomic<int32_t> trocasDePrograma { 0 };

    // A new melody in the scale from the decree's random state, mixed with the millisecond counter first
    // so that two decrees in the same millisecond still differ. Returns the decree's number (1000..9999).
    int decretar();

    // The left hand: with it on, notes below the split key are read as a chord that the band plays
    // (latched, or only while held). Kept in the saved state; any thread.
    std::atomic<bool> maoEsquerda { false };
    std::atomic<int32_t> divisao { 60 };
    std::atomic<bool> segurarSoEnquanto { false };
    // The next key pressed sets the split (message thread asks, audio thread answers).
    std::atomic<bool> pedirDivisao { false };

    // The progression of one's own: four degrees 0..6, used instead of the factory's when `propria` is
    // on. Kept in the saved state; moving the progression selector switches it off.
    std::atomic<bool> propria { false };
    std::atomic<int32_t> grausProprios[4] { { 0 }, { 5 }, { 2 }, { 6 } };
    // Starts one's own progression from the selected factory one (message thread).
    void progressaoDeFabrica();
    // Sets bar b's degree of one's own progression, starting it from the factory's if it was off.
    void definirGrauProprio (int compassoDoCiclo, int grau);

    // Live MIDI out of every part (off by default; kept in the saved state). Any thread. Switched off, the
    // notes still sounding are ended in the next block.
    void definirSaidaMidi (bool ligada);
    bool saidaMidi() const;

    // Sets a parameter by index from the message thread, inside a change gesture.
    void definirParametro (int indice, float valor);

    // The recording switch (kept in the saved state).
    void definirGravar (bool ligado);

    // The groove (kept in the saved state; not among the parameters): swing 0.5 (straight) to 0.75, on
    // the eighths or the sixteenths, and the feel 0 (none) to 3 (strong). Any thread; values outside
    // their range are clamped.
    struct Groove
    {
        float swing = 0.5f;
        bool colcheias = false;
        int32_t sentir = 0;
        bool operator== (const Groove& o) const { return swing == o.swing && colcheias == o.colcheias && sentir == o.sentir; }
    };
    void definirGroove (Groove g);
    Groove groove() const;
    // Hands the groove to an engine (the audio thread's, or an export's).
    void copiarGroove (quibador::Quibador& destino) const;

    // An edit that no host parameter carries (the program, the melody, the switches, a recorded take) was
    // made inside the plug-in: the host is told that its project changed, so that it asks to save and
    // saves it. Any thread; from the message thread at once, from the audio thread (a recorded take) by
    // a flag that `avisarHost` picks up on the message thread.
    void marcarAlterado();
    // Message thread: passes a pending notice on to the host, and the values mapped controllers gave
    // since the last call, as a host's automation would (a timer calls it 30 times a second).
    void avisarHost();
    void entregarControles();

    // MIDI learn: which control change drives which parameter (kept in the saved state).
    quibador::ControlesMidi controlesMidi;

    // Message thread: takes the next queued event, if any.
    bool lerEvento (Evento& evento);

    // The 23 parameters' raw values now (any thread).
    void lerParametros (float (&destino)[quibador::NUM_PARAMS]) const;

    // The melody as a plain array, and a whole new melody handed to the audio thread.
    void copiarPassos (quibador::Step* destino) const;
    void escreverPassos (const quibador::Step* origem);
    // One step edited (message thread).
    void escreverPasso (int indice, quibador::Step passo);

    std::atomic<bool> gravar { true };
    // The intro has been shown (or is not wanted): set by the first editor, and by restoring a state saved
    // after it (a reopened project is not introduced again).
    std::atomic<bool> semAbertura { false };
    std::vector<float> bocaAbertura;

    // Published after every block for the editor.
    std::atomic<bool> tocando { false };
    std::atomic<bool> glitchAtivo { false };
    std::atomic<int32_t> compasso { -1 };
    std::atomic<int32_t> passoAtual { -1 };
    std::atomic<int32_t> passoMelodia { -1 };
    std::atomic<int32_t> acorde { 0 };
    std::atomic<int32_t> secao { -1 };
    std::atomic<int32_t> contBumbo { 0 }, contCaixa { 0 }, contBaixo { 0 }, contArpejo { 0 }, contMelodia { 0 };
    std::atomic<int32_t> contGravado { 0 };
    std::atomic<int32_t> passoGravado { -1 };
    std::atomic<float> envMelodia { 0.0f };
    std::atomic<float> nivel { 0.0f };
    std::atomic<float> bpm { 120.0f };
    // The last output samples (every fourth), a ring the terminal's oscilloscope reads.
    static constexpr int TAMANHO_ONDA = 512;
    std::atomic<float> onda[TAMANHO_ONDA] {};
    std::atomic<int32_t> posOnda { 0 };

    juce::AudioProcessorValueTreeState estado;
    std::atomic<float>* valores[quibador::NUM_PARAMS] {};

    quibador::Quibador motor;

    // Undo and redo of what the player does in the editor (message thread).
    Historico historico { *this };

    // The editable melody; each step is read and written whole.
    std::atomic<quibador::Step> passos[quibador::NUM_PASSOS];
    std::atomic<bool> passosNovos { true };
    // Recording takes: a take starts with the first note recorded while the host plays with recording on,
    // and ends when either stops. The melody as it was before each take, and how many takes began
    // (written by the audio thread, the melody first; read by the editor's history).
    std::atomic<quibador::Step> passosAntesDaTomada[quibador::NUM_PASSOS];
    std::atomic<int32_t> tomadas { 0 };
    bool emTomada = false;

    juce::AudioBuffer<float> audioAbertura;
    double taxaAbertura = 48000.0;
    double posAbertura = 0.0;
    bool aberturaTocando = false;
    std::atomic<bool> pedirAbertura { false };
    std::atomic<bool> pararAbertura { false };

    juce::AbstractFifo fila { 64 };
    Evento eventos[64] {};

    double sampleRate = 48000.0;
    bool tocava = false;
    int32_t programa = 0;
    int32_t ultimoCompasso = -1;
    int32_t ultimaSecao = -1;
    int32_t notaSegurada = -1;
    uint32_t contOnda = 0;
    // Audio thread: the keys held below the split, and the left hand's switch seen in the last block.
    bool seguradasMao[128] {};
    bool maoMudou = false, maoApertou = false;
    bool maoVista = false;
    float progressaoVista = -1.0f;
    uint32_t semente = 24600;

private:
    // Moving the progression selector (the editor, the host, automation) returns to the factory's.
    struct OuvinteProgressao : juce::AudioProcessorValueTreeState::Listener
    {
        explicit OuvinteProgressao (std::atomic<bool>& p) : propria (p) {}
        void parameterChanged (const juce::String&, float) override { propria.store (false); }
        std::atomic<bool>& propria;
    };
    OuvinteProgressao ouvinteProgressao { propria };

    // How the host's transport is read, block after block.
    Transporte transporte;

    std::atomic<float> swing { 0.5f };
    std::atomic<bool> swingEmColcheias { false };
    std::atomic<int32_t> sentir { 0 };

    // An in-plug-in edit the host has not been told of yet, and the timer that tells it.
    std::atomic<bool> alterado { false };
    struct Vigia : juce::Timer
    {
        explicit Vigia (QuibadorProcessor& p) : processador (p) {}
        void timerCallback() override { processador.avisarHost(); }
        QuibadorProcessor& processador;
    };
    Vigia vigia { *this };

    // Audio thread: a value a controller gave and the host's value when it did; the engine keeps the
    // controller's until the host's value moves (the message thread told the host, or it automates).
    float valorDoControle[quibador::NUM_PARAMS] {};
    float hostAoControlar[quibador::NUM_PARAMS] {};
    bool controlado[quibador::NUM_PARAMS] {};

    // Live MIDI out: the switch, the notes sent, and a request to end them all (the engine was reset).
    std::atomic<bool> saidaMidiLigada { false };
    SaidaMidi saida;
    std::atomic<bool> cortarSaida { false };

    // Decodes an embedded WAV clip into audioAbertura and computes its mouth envelope.
    void carregarAbertura (const void* dados, size_t tamanho);
    void enviar (Evento evento);

    // The steps of processBlock, in order.
    void copiarParametros();
    void entregarMelodia();
    void mudarTransporte (bool playing, double tempo);
    void atenderAbertura (bool playing);
    // Renders the block sample by sample, handing MIDI notes to the organizer at their positions;
    // returns the peak of the left signal.
    float renderizarBloco (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool playing, double ppq,
                           double tempo);
    void enviarCompassoESecao();
    // A mapped controller's value, applied to the engine at its sample and posted for the host.
    void aplicarControle (const quibador::ControlesMidi::Mudanca& mudanca);
    void publicar (bool playing, double tempo, float pico);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibadorProcessor)
};

static_assert (std::atomic<quibador::Step>::is_always_lock_free, "a step must be one lock-free word");

// The loudness of a clip per frame of truncate(rate / 60) samples of channel 0, peak 1.
std::vector<float> envelopeBoca (const juce::AudioBuffer<float>& clip, double taxa);
