/*
 * Runs the player inside a plugin host, with MIDI in and out and a mono or stereo output. The
 * host's parameters live in a value tree state whose raw atomics are cached, so each block reads
 * them without looking anything up. Other threads hand over melody steps, groove and switches
 * through atomics, and `passosNovos` tells the audio thread when to copy the melody into the
 * engine. Each block reads the transport, then renders the engine in runs, stopping at every
 * incoming MIDI event so controllers, split learning, left-hand keys and melody notes act at their
 * own sample. Events go out through a lock-free queue, and meter and position values are published
 * as atomics for readers off the audio thread.
 */
#include "QuibadorProcessor.h"

#include "../editor/QuibadorEditor.h"

#include "../theory/Seletor.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Host tempo as the integer the terminal shows; absurd values saturate instead of overflowing.
int32_t tempoInteiro (double tempo)
{
    // The first test also catches NaN, because every comparison with NaN is false; NaN therefore
    // gives the minimum. For example 120.4 gives 120 and 1e12 gives INT32_MAX.
    const double r = std::round (tempo);
    if (! (r > double (std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (r >= double (std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t (r);
}

// What the play head says, read once; values that are not usable numbers count as absent.
PosicaoHost lerCabeca (juce::AudioPlayHead* cabeca)
{
    PosicaoHost host;
    // With no play head, or a play head with nothing to say, the optional is empty, and `host`
    // keeps its defaults with `temPosicao` false.
    const auto posicao = cabeca != nullptr ? cabeca->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo> {};
    if (! posicao)
        return host;
    host.temPosicao = true;
    host.tocando = posicao->getIsPlaying();
    // A NaN or infinite ppq or bpm leaves the default in place rather than poisoning the beat
    // arithmetic downstream.
    if (const auto p = posicao->getPpqPosition(); p && std::isfinite (*p))
        host.ppq = *p;
    if (const auto b = posicao->getBpm(); b && std::isfinite (*b))
        host.bpm = *b;
    // Bar count, time signature and sample time are integers, so only their presence is checked.
    if (const auto c = posicao->getBarCount())
        host.compasso = *c;
    if (const auto s = posicao->getTimeSignature())
    {
        host.numerador = s->numerator;
        host.denominador = s->denominator;
    }
    if (const auto t = posicao->getTimeInSamples())
        host.amostras = *t;
    return host;
}
} // namespace

QuibadorProcessor::QuibadorProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      estado (*this, nullptr, "state", layout())
{
    // `valores` follows the order of `PARAMS`, so an index into one is an index into the other
    // throughout this file.
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
        valores[i] = estado.getRawParameterValue (quibador::PARAMS[i].id);
    estado.addParameterListener (quibador::PARAMS[quibador::P_PROGRESSAO].id, &ouvinteProgressao);

    // The default melody is parsed into a local table and stored step by step; raising
    // `passosNovos` makes the first block's `entregarMelodia` copy it into the engine.
    quibador::Step melodia[quibador::NUM_PASSOS] {};
    quibador::lerMelodia (quibador::MELODIA_PADRAO, melodia);
    for (int i = 0; i < quibador::NUM_PASSOS; ++i)
        passos[i].store (melodia[i], std::memory_order_relaxed);
    passosNovos = true;

    // The engine is ready even for a host that renders before prepareToPlay.
    motor.prepare (sampleRate);

    // If the embedded clip cannot be read, `carregarAbertura` returns early and the intro stays
    // silent.
    carregarAbertura (BinaryData::abertura_wav, size_t (BinaryData::abertura_wavSize));

    // Edits recorded on the audio thread, and controllers' moves, reach the host within a frame.
    vigia.startTimerHz (30);
}

QuibadorProcessor::~QuibadorProcessor()
{
    // This undoes the listener registration made in the constructor, with the same parameter id
    // and listener.
    estado.removeParameterListener (quibador::PARAMS[quibador::P_PROGRESSAO].id, &ouvinteProgressao);
}

juce::AudioProcessorValueTreeState::ParameterLayout QuibadorProcessor::layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout parametros;
    // Shows a value as a rounded percentage: 0.456 becomes "46 %".
    const auto texto = [] (float valor, int) { return juce::String (juce::roundToInt (valor * 100.0f)) + " %"; };
    // Every parameter is a continuous 0..1 float (interval 0, skew 1) under version 1 of its id.
    for (const auto& p : quibador::PARAMS)
        parametros.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { p.id, 1 }, juce::String::fromUTF8 (p.nome), juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f),
            p.padrao, juce::String(), juce::AudioProcessorParameter::genericParameter, texto));
    return parametros;
}

const juce::String QuibadorProcessor::getName() const { return "Quibador 24600"; }

void QuibadorProcessor::prepareToPlay (double taxa, int)
{
    // A host that reports no usable rate still gets a working engine.
    sampleRate = std::isfinite (taxa) && taxa > 0.0 ? taxa : 48000.0;
    motor.prepare (sampleRate);
    // This makes the next block copy the melody into the engine again after `prepare`.
    passosNovos = true;
    cortarSaida = true; // the engine forgot its notes: the next block ends what was sent
}

void QuibadorProcessor::releaseResources()
{
    // The flag is consumed by the next processed block, which passes it to `saida.escrever`.
    cortarSaida = true;
}

double QuibadorProcessor::getTailLengthSeconds() const { return 3.0; }
bool QuibadorProcessor::acceptsMidi() const { return true; }
bool QuibadorProcessor::producesMidi() const { return true; }
bool QuibadorProcessor::isMidiEffect() const { return false; }
bool QuibadorProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* QuibadorProcessor::createEditor()
{
    return new QuibadorEditor (*this);
}

bool QuibadorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto canais = layouts.getMainOutputChannelSet();
    // Only mono and stereo are accepted; `renderizarBloco` averages left and right into a lone
    // channel.
    return canais == juce::AudioChannelSet::mono() || canais == juce::AudioChannelSet::stereo();
}

void QuibadorProcessor::enviar (Evento evento)
{
    // When the queue has no free slot, `blockSize1` is 0 and the event is dropped without notice.
    const auto escrita = fila.write (1);
    if (escrita.blockSize1 > 0)
        eventos[escrita.startIndex1] = evento;
}

bool QuibadorProcessor::lerEvento (Evento& evento)
{
    const auto leitura = fila.read (1);
    // An empty queue returns false and leaves `evento` untouched.
    if (leitura.blockSize1 <= 0)
        return false;
    evento = eventos[leitura.startIndex1];
    return true;
}

void QuibadorProcessor::copiarPassos (quibador::Step* destino) const
{
    for (int i = 0; i < quibador::NUM_PASSOS; ++i)
        destino[i] = passos[i].load (std::memory_order_relaxed);
}

void QuibadorProcessor::escreverPassos (const quibador::Step* origem)
{
    for (int i = 0; i < quibador::NUM_PASSOS; ++i)
        passos[i].store (origem[i], std::memory_order_relaxed);
    // The flag is raised only after every step is stored, so the audio thread copies the whole
    // table on its next block.
    passosNovos.exchange (true);
    marcarAlterado();
}

void QuibadorProcessor::escreverPasso (int indice, quibador::Step passo)
{
    // Out-of-range indices are ignored rather than clamped.
    if (indice < 0 || indice >= quibador::NUM_PASSOS)
        return;
    passos[indice].store (passo, std::memory_order_relaxed);
    passosNovos.exchange (true);
    marcarAlterado();
}

void QuibadorProcessor::definirSaidaMidi (bool ligada)
{
    saidaMidiLigada.store (ligada);
    marcarAlterado();
}

void QuibadorProcessor::definirGravar (bool ligado)
{
    gravar.store (ligado);
    marcarAlterado();
}

void QuibadorProcessor::definirGroove (Groove g)
{
    // Swing is kept in 0.5..0.75: NaN gives 0.5 and 0.9 gives 0.75. `sentir` is clamped to
    // 0..NUM_SENTIR-1.
    swing.store (std::isfinite (g.swing) ? std::clamp (g.swing, 0.5f, 0.75f) : 0.5f);
    swingEmColcheias.store (g.colcheias);
    sentir.store (std::clamp (g.sentir, 0, quibador::Quibador::NUM_SENTIR - 1));
    marcarAlterado();
}

QuibadorProcessor::Groove QuibadorProcessor::groove() const
{
    return { swing.load(), swingEmColcheias.load(), sentir.load() };
}

void QuibadorProcessor::copiarGroove (quibador::Quibador& destino) const
{
    // These are relaxed loads, read on the audio thread by `copiarParametros`.
    destino.swing = swing.load (std::memory_order_relaxed);
    destino.swingEmColcheias = swingEmColcheias.load (std::memory_order_relaxed);
    destino.sentir = sentir.load (std::memory_order_relaxed);
}

void QuibadorProcessor::marcarAlterado()
{
    alterado.store (true);
    // On the message thread the host is told at once. From any other thread the flag waits for a
    // later `avisarHost`.
    if (juce::MessageManager::existsAndIsCurrentThread())
        avisarHost();
}

void QuibadorProcessor::avisarHost()
{
    // Controller moves are turned into parameter values first, so the host sees them with the same
    // notice. `exchange` gives one notification per batch of changes.
    entregarControles();
    if (alterado.exchange (false))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void QuibadorProcessor::entregarControles()
{
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
        if (float valor = 0.0f; controlesMidi.retirar (i, valor))
            definirParametro (i, valor);
}

bool QuibadorProcessor::saidaMidi() const
{
    return saidaMidiLigada.load();
}

void QuibadorProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The input is discarded. The pending cut is consumed here, and `saida.desligarTodas` writes
    // at sample 0 of the emptied MIDI buffer.
    buffer.clear();
    midi.clear();
    cortarSaida = false;
    saida.desligarTodas (midi, 0);
}

void QuibadorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals semDenormais;

    // The engine's note list starts empty each block, so `saida.escrever` sends only what this
    // block played.
    motor.notas.limpar();
    copiarParametros();
    entregarMelodia();

    // Host position, from the best source the host gives (see Transporte)
    const auto transporteBloco = transporte.ler (lerCabeca (getPlayHead()), buffer.getNumSamples(), sampleRate,
                                                 wrapperType == wrapperType_LV2);
    const bool playing = transporteBloco.tocando;
    const double ppq = transporteBloco.ppq;
    const double tempo = transporteBloco.tempo;

    // The engine's tempo is clamped; everything else uses the host's
    motor.bpm = float (juce::jlimit (30.0, 300.0, tempo));

    mudarTransporte (playing, tempo);
    // A take ends as soon as the host stops or recording is switched off.
    if (! playing || ! gravar.load (std::memory_order_relaxed))
        emTomada = false;
    atenderAbertura (playing);
    const float pico = renderizarBloco (buffer, midi, playing, ppq, tempo);
    // The input is consumed, never echoed; what goes out are the notes the engine played.
    midi.clear();
    saida.escrever (motor.notas, saidaMidiLigada.load (std::memory_order_relaxed), cortarSaida.exchange (false),
                    buffer.getNumSamples(), midi);
    enviarCompassoESecao();
    publicar (playing, tempo, pico);
}

void QuibadorProcessor::lerParametros (float (&destino)[quibador::NUM_PARAMS]) const
{
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
        destino[i] = valores[i]->load (std::memory_order_relaxed);
}

// Host values go in first; then a parameter moved by a MIDI controller keeps the controller's
// value for as long as the host's value still equals what it was at that move. For example, a
// controller sets 0.8 while the host holds 0.3: the engine uses 0.8 until the host's value
// changes, and then the host wins again.
void QuibadorProcessor::copiarParametros()
{
    float v[quibador::NUM_PARAMS];
    lerParametros (v);
    motor.definirEntradas (v);
    copiarGroove (motor);
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
    {
        if (! controlado[i])
            continue;
        if (valores[i]->load (std::memory_order_relaxed) == hostAoControlar[i])
            motor.*quibador::PARAMS[i].entrada = valorDoControle[i];
        else
            controlado[i] = false;
    }
    // `derivar` runs after the overrides so derived values reflect the controller values too.
    motor.derivar();

    motor.progressaoPropria = propria.load (std::memory_order_relaxed);
    for (int i = 0; i < 4; ++i)
        motor.grausProprios[i] = grausProprios[i].load (std::memory_order_relaxed);

    // The left hand switched off: the keys it held are forgotten and the progression leads again.
    const bool mao = maoEsquerda.load (std::memory_order_relaxed);
    // `maoVista` holds the previous block's switch, so this branch runs only on the block where
    // the left hand turns off.
    if (maoVista && ! mao)
    {
        std::fill (std::begin (seguradasMao), std::end (seguradasMao), false);
        if (motor.grauMao != quibador::Quibador::SEM_MAO)
            motor.acordeDaMao (quibador::Quibador::SEM_MAO, motor.ultimoPpq);
    }
    maoVista = mao;
}

void QuibadorProcessor::entregarMelodia()
{
    // The melody is copied only when some thread has stored new steps since the last block.
    if (passosNovos.exchange (false))
        for (int i = 0; i < quibador::NUM_PASSOS; ++i)
            motor.passos[i] = passos[i].load (std::memory_order_relaxed);
}

void QuibadorProcessor::mudarTransporte (bool playing, double tempo)
{
    // Play and stop events are sent once per change, not once per block. Stopping also calls
    // `motor.parar`.
    if (playing == tocava)
        return;
    if (! playing)
        motor.parar();
    enviar ({ playing ? EVENTO_PLAY : EVENTO_STOP, tempoInteiro (tempo), 0, 0 });
    tocava = playing;
}

// Intro clip requests; the clip never plays while the host plays.
void QuibadorProcessor::atenderAbertura (bool playing)
{
    // A request restarts the clip from its first sample. A request that arrives while the host
    // plays is cancelled in the same block.
    if (pedirAbertura.exchange (false))
    {
        posAbertura = 0.0;
        aberturaTocando = true;
    }
    if (pararAbertura.exchange (false) || playing)
        aberturaTocando = false;
}

float QuibadorProcessor::renderizarBloco (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool playing,
                                          double ppq, double tempo)
{
    // This is quarter notes per sample: 120 bpm at 48000 Hz gives 120/60/48000, about 4.17e-5.
    // `passoAbertura` steps through the clip at its own rate; a 44100 Hz clip played at 48000 Hz
    // advances 0.91875 clip samples per output sample.
    const double ppqPorAmostra = tempo / 60.0 / sampleRate;
    const double passoAbertura = taxaAbertura / sampleRate;

    const int numAmostras = buffer.getNumSamples();
    float* canalE = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    float* canalD = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const int tamanhoClip = audioAbertura.getNumSamples();
    const float* clipE = tamanhoClip > 0 ? audioAbertura.getReadPointer (0) : nullptr;
    // `audioAbertura` is sized to two channels whenever it holds samples, so channel 1 exists
    // here.
    const float* clipD = tamanhoClip > 0 ? audioAbertura.getReadPointer (1) : nullptr;

    int pos = 0;
    float pico = 0.0f;
    // `pos` is shared across calls, and each call continues from where the last stopped. A call
    // that reaches no further than `pos` renders nothing. The runs restart at every call, so a
    // call from 10 to 150 renders runs starting at 10, 10+CORRIDA and so on, each cut at 150.
    const auto renderizarAte = [&] (int fim) {
        // The engine renders up to a run at a time; the intro clip, the output and the meters follow
        // sample by sample.
        float motorE[quibador::Quibador::CORRIDA], motorD[quibador::Quibador::CORRIDA];
        int inicioPedaco = pos, fimPedaco = pos;
        for (; pos < fim; ++pos)
        {
            if (pos == fimPedaco)
            {
                inicioPedaco = pos;
                fimPedaco = std::min (fim, pos + quibador::Quibador::CORRIDA);
                motor.tocar (ppq, ppqPorAmostra, pos, fimPedaco, playing, motorE, motorD);
            }
            float esquerda = motorE[pos - inicioPedaco];
            float direita = motorD[pos - inicioPedaco];

            if (aberturaTocando)
            {
                const auto i = int64_t (posAbertura);
                // This is linear interpolation: a position of 10.25 mixes 0.75 of sample 10 with
                // 0.25 of sample 11. The clip ends when the next sample would fall past its
                // length.
                const auto f = float (posAbertura - double (i));
                if (i + 1 < tamanhoClip)
                {
                    esquerda += (1.0f - f) * clipE[i] + f * clipE[i + 1];
                    direita += (1.0f - f) * clipD[i] + f * clipD[i + 1];
                    posAbertura += passoAbertura;
                }
                else
                {
                    aberturaTocando = false;
                }
            }

            if (canalD != nullptr)
            {
                canalE[pos] = esquerda;
                canalD[pos] = direita;
            }
            else if (canalE != nullptr)
            {
                canalE[pos] = (esquerda + direita) * 0.5f;
            }

            // The peak and the waveform follow the left signal only.
            pico = std::max (std::abs (esquerda), pico);

            // Every fourth sample goes into the `onda` ring. The value is stored before `posOnda`
            // advances, and the index wraps at TAMANHO_ONDA.
            if (++contOnda % 4 == 0)
            {
                const int32_t p = posOnda.load (std::memory_order_relaxed);
                onda[p].store (esquerda, std::memory_order_relaxed);
                posOnda.exchange ((p + 1) % TAMANHO_ONDA);
            }
        }
    };

    // MIDI, read in place: no message is copied
    for (auto it = midi.cbegin(); it != midi.cend(); ++it)
    {
        const auto metadados = *it;
        // Audio is rendered up to the event's sample, clamped to the block, so the event takes
        // effect at its own time.
        renderizarAte (std::min (numAmostras, metadados.samplePosition));
        // This is the beat position of the event: the block's start ppq plus its offset in
        // samples.
        const double ppqNota = metadados.samplePosition * ppqPorAmostra + ppq;
        quibador::ControlesMidi::Mudanca mudanca;
        // A message that `controlesMidi` recognises as a controller never reaches the note
        // handling below.
        if (controlesMidi.ler (metadados.data, metadados.numBytes, mudanca))
            aplicarControle (mudanca);
        else if (metadados.numBytes >= 3)
        {
            // Notes the keyboard plays are reported at the event's sample, kept inside the block.
            motor.notas.amostra = juce::jlimit (0, std::max (0, numAmostras - 1), metadados.samplePosition);
            const auto* bytes = metadados.data;
            // A note-on with velocity 0 counts as a note-off in every branch below.
            const int tipo = bytes[0] & 0xf0;
            const int nota = bytes[1] & 0x7f;
            // While a split is being learned, the next pressed key sets the split point and is not
            // played.
            if (tipo == 0x90 && bytes[2] != 0 && pedirDivisao.exchange (false))
            {
                divisao.store (nota);
                alterado.store (true);
                enviar ({ EVENTO_DIVISAO, nota, 0, 0 });
            }
            else if (maoVista && (tipo == 0x80 || tipo == 0x90) && nota < divisao.load (std::memory_order_relaxed))
                maoTocou (nota, tipo == 0x90 && bytes[2] != 0);
            else if (tipo == 0x90 && bytes[2] != 0)
                organizar (nota, playing, ppqNota);
            else if ((tipo == 0x80 || tipo == 0x90) && nota == notaSegurada)
            {
                motor.soltarMelodia();
                notaSegurada = -1;
            }
        }
        // The keys of one sample are one chord: read once all of them are in.
        auto seguinte = it;
        ++seguinte;
        // `lerMao` runs after the last event at a sample position, so keys pressed together are
        // read as one chord.
        if (maoMudou && (seguinte == midi.cend() || (*seguinte).samplePosition != metadados.samplePosition))
            lerMao (playing, ppqNota);
    }

    // This renders the rest of the block after the last event.
    renderizarAte (numAmostras);
    return pico;
}

void QuibadorProcessor::aplicarControle (const quibador::ControlesMidi::Mudanca& mudanca)
{
    const int p = mudanca.parametro;
    // The value goes straight into the engine, so it affects the rest of this block; the
    // bookkeeping below keeps it in force in later blocks through `copiarParametros`.
    motor.*quibador::PARAMS[p].entrada = mudanca.valor;
    motor.derivar();
    if (p == quibador::P_PROGRESSAO)
    {
        // as moving the selector does: back to the factory's progression
        propria.store (false, std::memory_order_relaxed);
        motor.progressaoPropria = false;
    }
    valorDoControle[p] = mudanca.valor;
    // The host's value at this moment is remembered; a later difference from it means the host
    // moved the parameter and takes over.
    hostAoControlar[p] = valores[p]->load (std::memory_order_relaxed);
    controlado[p] = true;
    // The value is posted so that `entregarControles` can later turn it into a parameter value off
    // the audio thread.
    controlesMidi.postar (p, mudanca.valor);
    if (mudanca.aprendido)
    {
        alterado.store (true);
        enviar ({ EVENTO_APRENDIDO, p, mudanca.canal, mudanca.numero });
    }
}

void QuibadorProcessor::enviarCompassoESecao()
{
    // Events go out only on change. A negative bar or section updates the tracking value but sends
    // nothing.
    if (motor.compasso != ultimoCompasso)
    {
        ultimoCompasso = motor.compasso;
        if (ultimoCompasso >= 0)
            enviar ({ EVENTO_ACORDE, motor.acorde, motor.compasso, 0 });
    }
    if (motor.secao != ultimaSecao)
    {
        ultimaSecao = motor.secao;
        if (ultimaSecao >= 0)
            enviar ({ EVENTO_SECAO, motor.secao, 0, 0 });
    }
}

void QuibadorProcessor::publicar (bool playing, double tempo, float pico)
{
    tocando.exchange (playing);
    bpm.exchange (float (tempo));
    compasso.exchange (motor.compasso);
    passoAtual.exchange (motor.passoAtual);
    passoMelodia.exchange (motor.passoMelodia);
    acorde.exchange (motor.acorde);
    secao.exchange (motor.secao);
    contBumbo.exchange (motor.contBumbo);
    contCaixa.exchange (motor.contCaixa);
    contBaixo.exchange (motor.contBaixo);
    contArpejo.exchange (motor.contArpejo);
    contMelodia.exchange (motor.contMelodia);
    glitchAtivo.exchange (motor.glitchAtivo);
    envMelodia.exchange (motor.vozMelodia.env);
    // The meter holds peaks and falls by 15% per block: after a peak of 1.0 and then silence it
    // reads 0.85, then 0.7225.
    nivel.exchange (std::max (0.85f * nivel.load(), pico));
}

void QuibadorProcessor::carregarAbertura (const void* dados, size_t tamanho)
{
    if (dados == nullptr || tamanho == 0)
        return;

    juce::WavAudioFormat wav;
    // `true` hands the stream to the reader, which deletes it even when opening fails.
    std::unique_ptr<juce::AudioFormatReader> leitor (
        wav.createReaderFor (new juce::MemoryInputStream (dados, tamanho, false), true));
    // Only a clip that fits one buffer and has a usable rate; anything else leaves the intro silent.
    if (leitor == nullptr || leitor->lengthInSamples <= 0
        || leitor->lengthInSamples > std::numeric_limits<int>::max()
        || ! (leitor->sampleRate > 0.0 && leitor->sampleRate < 1.0e6))
        return;

    audioAbertura.setSize (2, int (leitor->lengthInSamples));
    // The two `true` flags copy a mono clip into both channels.
    leitor->read (&audioAbertura, 0, int (leitor->lengthInSamples), 0, true, true);
    taxaAbertura = leitor->sampleRate;
    bocaAbertura = envelopeBoca (audioAbertura, taxaAbertura);
}

// Measures the RMS of channel 0 in windows of one sixtieth of a second, then scales the result so
// the loudest window is 1. At 48000 Hz a window is 800 samples, so 2000 samples give 2 windows and
// the partial last one is dropped. A rate below 60 gives no windows. The 1e-6 floor keeps a silent
// clip at zeros instead of dividing by zero.
std::vector<float> envelopeBoca (const juce::AudioBuffer<float>& clip, double taxa)
{
    std::vector<float> boca;
    const int l = int (taxa / 60.0);
    const int n = clip.getNumSamples();
    if (l < 1)
        return boca;

    float maior = 0.000001f;
    for (int k = 0; int64_t (k + 1) * l <= n; ++k)
    {
        float valor = 0.0f;
        // A cleared buffer or one with no channels contributes a window of 0, so the envelope
        // keeps its length.
        if (! clip.hasBeenCleared() && clip.getNumChannels() > 0)
        {
            const float* amostras = clip.getReadPointer (0) + int64_t (k) * l;
            double soma = 0.0;
            for (int i = 0; i < l; ++i)
                soma += double (amostras[i] * amostras[i]);
            valor = float (std::sqrt (soma / l));
        }
        maior = std::max (maior, valor);
        boca.push_back (valor);
    }
    for (auto& v : boca)
        v /= maior;
    return boca;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host takes the returned processor through this entry point.
    return new QuibadorProcessor();
}
