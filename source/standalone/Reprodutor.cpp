/*
 * Builds the standalone's processor and audio/MIDI devices from the saved settings and picks,
 * block by block, where the transport comes from. The constructor restores state and the source
 * switches, connects JACK's transport and the MIDI clock when they are wanted, and only then opens
 * the devices. The message-thread switches keep the sources exclusive: turning on Link, the
 * incoming clock or JACK's transport clears the others. Each audio block tries Link first, then
 * the incoming clock (only with JACK as the device), then JACK's transport, and finally the band's
 * own transport. The chosen position goes into `cabeca` before the player runs the processor.
 * `verificarJack` retries failed JACK connections at most every two seconds.
 */
#include "Reprodutor.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <iostream>

namespace
{
// Compared with the device type's name both when guessing the first device and when deciding
// whether the open device is JACK.
const juce::String JACK = "JACK";
}

Reprodutor::Reprodutor (juce::PropertySet& a) : ajustes (a)
{
    // The processor as the framework's Standalone would create it (it then knows it runs standalone).
    processor.reset (dynamic_cast<QuibadorProcessor*> (
        juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone).release()));
    jassert (processor != nullptr);
    // Only the main input and output buses stay enabled.
    processor->disableNonMainBuses();
    // The audio callback writes this playhead's position before each block.
    processor->setPlayHead (&cabeca);

    juce::MemoryBlock estado;
    // A missing, undecodable or empty saved state leaves the processor's defaults.
    if (estado.fromBase64Encoding (ajustes.getValue ("estado")) && estado.getSize() > 0)
        processor->setStateInformation (estado.getData(), int (estado.getSize()));
    transporte.definirTempo (ajustes.getDoubleValue ("tempo", 120.0));
    querJack = ajustes.getBoolValue ("seguirJack", false);
    // If the settings ask for both, JACK's transport wins over the incoming clock, and either of
    // them keeps Link off.
    querRelogioEntra = ! querJack && ajustes.getBoolValue ("relogioEntra", false);
    querRelogioSai = ajustes.getBoolValue ("relogioSai", false);
    relogioMidi.enviarRelogio (querRelogioSai);
    if (! querJack && ! querRelogioEntra && ajustes.getBoolValue ("link", false))
        link.ligar (true);

    player.setProcessor (processor.get());
    // Before any connection or device scan, so that libjack's messages from those first looks are
    // already silenced.
    silenciarJack();
    // Following JACK, its transport is there before the first block.
    if (querJack)
        jack.conectar();
    // A failure here is retried later by `verificarJack`.
    if (querRelogioEntra || querRelogioSai)
        relogioMidi.conectar();
    abrirDispositivos();
    deviceManager.addChangeListener (this);
    // Called once directly, so that the setup is stored and `dispositivoJack` is set for the
    // device just opened without waiting for a change message.
    changeListenerCallback (&deviceManager);
}

Reprodutor::~Reprodutor()
{
    // The listener goes first so that closing the device below does not write the settings again.
    deviceManager.removeChangeListener (this);
    // The audio callback is removed before the processor is detached, so that no block runs
    // without it.
    deviceManager.removeAudioCallback (this);
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.closeAudioDevice();
    player.setProcessor (nullptr);
    // `cabeca` is destroyed before `processor` (reverse declaration order), so the processor must
    // not keep a pointer to it.
    processor->setPlayHead (nullptr);
}

void Reprodutor::abrirDispositivos()
{
    // The callbacks first, so that the processor plays from the device's first block.
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    // Null when the device setup was never saved.
    auto salvo = ajustes.getXmlValue ("audioSetup");
    const bool escolhido = salvo != nullptr;
    // The first time, a running JACK server is the device a JACK user expects.
    if (! escolhido)
        for (auto* tipo : deviceManager.getAvailableDeviceTypes())
            if (tipo->getTypeName() == JACK)
            {
                tipo->scanForDevices();
                const auto nomes = tipo->getDeviceNames (false);
                // No JACK device is listed: `salvo` stays null and the default device is opened.
                if (nomes.isEmpty())
                    break;
                salvo = std::make_unique<juce::XmlElement> ("DEVICESETUP");
                salvo->setAttribute ("deviceType", JACK);
                // `getDefaultDeviceIndex` may return -1; `jmax` falls back to the first name.
                salvo->setAttribute ("audioOutputDeviceName", nomes[juce::jmax (0, tipo->getDefaultDeviceIndex (false))]);
            }

    // No inputs and two outputs; with the last argument true the manager may fall back to a
    // default device, but it can still report an error.
    auto erro = deviceManager.initialise (0, 2, salvo.get(), true);
    if (salvo != nullptr && erro.isNotEmpty())
    {
        // Only a device the user chose is reported; a failed first-launch JACK guess falls back
        // silently.
        if (escolhido)
            std::cerr << "Quibador 24600: the saved audio device could not be opened (" << erro
                      << "); using the default one\n";
        erro = deviceManager.initialise (0, 2, nullptr, true);
    }
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        std::cerr << "Quibador 24600: no audio device is open"
                  << (erro.isNotEmpty() ? " (" + erro + ")" : juce::String()) << juce::String::fromUTF8 (u8"; choose one in ÁUDIO/MIDI\n");
}

void Reprodutor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The device changed (opened, closed, another one chosen): keep the choice, and see whether JACK
    // is the device now.
    if (auto xml = deviceManager.createStateXml())
        ajustes.setValue ("audioSetup", xml.get());
    auto* dispositivo = deviceManager.getCurrentAudioDevice();
    dispositivoJack = dispositivo != nullptr && dispositivo->getTypeName() == JACK;
    // Zero means "never tried", so the new device gets a JACK connection attempt at once.
    ultimaTentativa = 0;
    verificarJack();
}

bool Reprodutor::jackDisponivel() const { return dispositivoJack.load(); }

void Reprodutor::verificarJack()
{
    if ((querRelogioEntra || querRelogioSai) && dispositivoJack)
    {
        if (! relogioMidi.conectado())
        {
            const auto agora = juce::Time::getMillisecondCounter();
            // Unsigned millisecond subtraction stays correct across the counter's wrap-around.
            if (ultimaTentativaRelogio == 0 || agora - ultimaTentativaRelogio >= 2000)
            {
                ultimaTentativaRelogio = agora;
                if (! relogioMidi.conectar())
                    std::cerr << "Quibador 24600: could not open the MIDI clock's JACK ports; trying again\n";
            }
        }
        // Called on every check, whether or not the connection just made or failed.
        relogioMidi.ligarSincronia();
    }
    // Leaves when JACK's transport is not wanted, JACK is not the device, or the client is already
    // connected.
    if (! (querJack && dispositivoJack) || jack.conectado())
        return;
    const auto agora = juce::Time::getMillisecondCounter();
    if (ultimaTentativa != 0 && agora - ultimaTentativa < 2000)
        return;
    ultimaTentativa = agora;
    if (! jack.conectar())
        std::cerr << "Quibador 24600: could not reach JACK's transport; trying again\n";
}

void Reprodutor::seguirLink (bool sim)
{
    if (sim)
    {
        // Switching Link off does not bring these back; they stay cleared.
        querJack = false;
        querRelogioEntra = false;
    }
    link.ligar (sim);
    if (sim)
        link.definirTempo (transporte.tempoPedido());
}

void Reprodutor::seguirRelogioMidi (bool sim)
{
    querRelogioEntra = sim;
    if (sim)
    {
        querJack = false;
        link.ligar (false);
    }
    ultimaTentativaRelogio = 0;
    verificarJack();
}

void Reprodutor::enviarRelogioMidi (bool sim)
{
    querRelogioSai = sim;
    // Sending is independent of which source leads.
    relogioMidi.enviarRelogio (sim);
    ultimaTentativaRelogio = 0;
    verificarJack();
}

void Reprodutor::seguirJack (bool sim)
{
    querJack = sim;
    if (sim)
    {
        querRelogioEntra = false;
        link.ligar (false);
    }
    ultimaTentativa = 0;
    verificarJack();
}

void Reprodutor::alternar()
{
    // Link leads whenever it is on, even when JACK's transport is also reachable.
    if (link.ligada())
        link.tocar (! link.tocando());
    else if (querJack && dispositivoJack && jack.conectado())
    {
        // Start or stop is decided from our transport's playing state, not by asking JACK.
        if (transporte.tocando())
            jack.parar();
        else
            jack.iniciar();
    }
    else
        transporte.alternar();
}

void Reprodutor::voltarAoInicio()
{
    if (querJack && dispositivoJack && jack.conectado())
        jack.localizar (0);
    else
        transporte.voltarAoInicio();
}

void Reprodutor::definirTempo (double bpm)
{
    transporte.definirTempo (bpm);
    // The session gets the value `transporte` keeps, not the raw argument.
    if (link.ligada())
        link.definirTempo (transporte.tempoPedido());
}

void Reprodutor::salvar()
{
    juce::MemoryBlock estado;
    processor->getStateInformation (estado);
    ajustes.setValue ("estado", estado.toBase64Encoding());
    ajustes.setValue ("tempo", transporte.tempoPedido());
    ajustes.setValue ("seguirJack", querJack.load());
    ajustes.setValue ("relogioEntra", querRelogioEntra.load());
    ajustes.setValue ("relogioSai", querRelogioSai.load());
    ajustes.setValue ("link", link.ligada());
    // The device setup is also stored on every device change; here it is refreshed with the rest.
    if (auto xml = deviceManager.createStateXml())
        ajustes.setValue ("audioSetup", xml.get());
}

void Reprodutor::mostrarAjustes()
{
    // No inputs, one or two outputs, MIDI input choice shown, no MIDI output selector, channels as
    // stereo pairs, advanced options not hidden.
    auto seletor = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 0, 1, 2, true, false,
                                                                         true, false);
    seletor->setSize (520, 440);
    juce::DialogWindow::LaunchOptions janela;
    janela.content.setOwned (seletor.release());
    janela.dialogTitle = juce::String::fromUTF8 (u8"Quibador 24600 · Áudio/MIDI");
    janela.dialogBackgroundColour = juce::Colour (0xFF101812);
    janela.escapeKeyTriggersCloseButton = true;
    janela.useNativeTitleBar = true;
    janela.resizable = false;
    // Returns at once; the window owns the selector and deletes it when closed.
    janela.launchAsync();
}

void Reprodutor::audioDeviceAboutToStart (juce::AudioIODevice* dispositivo)
{
    // Read by the audio thread, which only runs after this call.
    taxa = dispositivo->getCurrentSampleRate();
    latenciaSaida = dispositivo->getOutputLatencyInSamples();
    player.audioDeviceAboutToStart (dispositivo);
}

void Reprodutor::audioDeviceStopped() { player.audioDeviceStopped(); }

void Reprodutor::audioDeviceIOCallbackWithContext (const float* const* entradas, int numEntradas,
                                                   float* const* saidas, int numSaidas, int amostras,
                                                   const juce::AudioIODeviceCallbackContext& contexto)
{
    PosicaoJack posicaoJack;
    bool tocandoFora = false;
    double ppqFora = 0.0, tempoFora = 0.0;
    // Read once, so that both the clock test and the JACK test see the same value.
    const bool noJack = dispositivoJack.load (std::memory_order_relaxed);
    if (link.bloco (amostras, taxa, latenciaSaida, tocandoFora, ppqFora, tempoFora))
    {
        // Link's position goes through `transporte`, which produces the playhead's position.
        cabeca.posicao = transporte.blocoExterno (tocandoFora, ppqFora, tempoFora, amostras, taxa);
        tempoEntrando.store (cabeca.posicao.tempo, std::memory_order_relaxed);
    }
    else if (querRelogioEntra.load (std::memory_order_relaxed) && noJack
             && relogioMidi.lerEntrada (amostras, tocandoFora, ppqFora, tempoFora, taxa))
    {
        cabeca.posicao = transporte.blocoExterno (tocandoFora, ppqFora, tempoFora, amostras, taxa);
        tempoEntrando.store (cabeca.posicao.tempo, std::memory_order_relaxed);
    }
    else
    {
        // Only a leading clock or Link session reports a tempo; otherwise the reader gets 0.
        tempoEntrando.store (0.0, std::memory_order_relaxed);
        if (querJack.load (std::memory_order_relaxed) && noJack && jack.consultar (posicaoJack))
            cabeca.posicao = transporte.blocoJack (posicaoJack, amostras, taxa);
        else
            cabeca.posicao = transporte.bloco (amostras, taxa);
    }
    // The sender gets the same position the processor sees, whichever source produced it.
    relogioMidi.publicarTransporte (cabeca.posicao.tocando, cabeca.posicao.ppq, cabeca.posicao.tempo, taxa);
    player.audioDeviceIOCallbackWithContext (entradas, numEntradas, saidas, numSaidas, amostras, contexto);
}
