#pragma once

#include "CabecaStandalone.h"
#include "Relogio.h"
#include "RelogioJack.h"
#include "SessaoLink.h"
#include "TransporteJack.h"

#include "../processor/QuibadorProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>

// The Standalone's engine room: the processor, the audio and MIDI devices, and the transport that plays
// it. Each audio block first takes its position from our own transport (or from JACK's, when following
// it) and then runs the processor through the framework's processor player.
class Reprodutor : private juce::AudioIODeviceCallback, private juce::ChangeListener
{
public:
    // Restores the devices, the processor's state, the tempo and the JACK switch from the settings.
    explicit Reprodutor (juce::PropertySet& ajustes);
    ~Reprodutor() override;

    QuibadorProcessor& processador() { return *processor; }
    juce::AudioDeviceManager& dispositivos() { return deviceManager; }
    Relogio& relogio() { return transporte; }

    // Message thread: what the transport strip does. Following JACK, they move JACK's transport.
    void alternar();
    void voltarAoInicio();
    void definirTempo (double bpm);
    bool tocando() const { return transporte.tocando(); }

    // Following JACK's transport: wanted, and possible (JACK is the audio device and answers).
    void seguirJack (bool sim);
    bool seguindoJack() const { return querJack.load(); }
    bool jackDisponivel() const;
    // Message thread, now and then: connects to JACK's transport when following it is wanted and the
    // connection is missing (a server started later, a failed first try).
    void verificarJack();

    // MIDI clock over JACK (with JACK as the audio device): sending our transport, and following an
    // incoming clock instead of our own transport or JACK's (one source at a time: following the clock
    // stops following JACK's transport, and the other way round). Kept in the settings.
    void seguirRelogioMidi (bool sim);
    bool seguindoRelogioMidi() const { return querRelogioEntra.load(); }
    void enviarRelogioMidi (bool sim);
    bool enviandoRelogioMidi() const { return querRelogioSai.load(); }
    // The incoming clock's or the Link session's tempo while it leads, else 0.
    double tempoDoRelogioMidi() const { return tempoEntrando.load(); }

    // A Link session as the transport (off by default, kept in the settings): the band takes the
    // session's tempo, bar phase and start/stop, and its own tempo, play and stop go to the session.
    // Switching it on stops following JACK's transport or an incoming clock (and the other way round).
    void seguirLink (bool sim);
    bool seguindoLink() const { return link.ligada(); }
    int paresLink() const { return link.pares(); }

    // The framework's device selector, in a window of its own.
    void mostrarAjustes();

    // Writes the processor's state, the tempo and the JACK switch into the settings.
    void salvar();

private:
    void audioDeviceIOCallbackWithContext (const float* const* entradas, int numEntradas, float* const* saidas,
                                           int numSaidas, int amostras,
                                           const juce::AudioIODeviceCallbackContext& contexto) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* dispositivo) override;
    void audioDeviceStopped() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void abrirDispositivos();

    juce::PropertySet& ajustes;
    std::unique_ptr<QuibadorProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    Relogio transporte;
    CabecaStandalone cabeca;
    TransporteJack jack;
    RelogioJack relogioMidi;
    std::atomic<bool> querRelogioEntra { false }, querRelogioSai { false };
    std::atomic<double> tempoEntrando { 0.0 };
    SessaoLink link;
    int latenciaSaida = 0; // audio thread: samples from a block's start to the output
    std::atomic<bool> querJack { false };
    std::atomic<bool> dispositivoJack { false }; // the open audio device is JACK's
    double taxa = 48000.0;                       // audio thread
    juce::uint32 ultimaTentativa = 0;            // when verificarJack last tried, in ms
    juce::uint32 ultimaTentativaRelogio = 0;

    JUCE_DECLARE_NON_COPYABLE (Reprodutor)
};
