#include "PluginFixture.h"

#include "processor/Parametros.h"
#include "theory/Seletor.h"

#include <cmath>
#include <limits>

using namespace quibador;

// The processor as a host sees it: buses, parameters, the block loop and the transport.
class Processor : public PluginFixture
{
};

TEST_F (Processor, HostSeesAnInstrumentWithOneStereoOutput)
{
    EXPECT_EQ (processador.getName(), "Quibador 24600");
    EXPECT_TRUE (processador.acceptsMidi());
    EXPECT_TRUE (processador.producesMidi());
    EXPECT_FALSE (processador.isMidiEffect());
    EXPECT_TRUE (processador.hasEditor());
    EXPECT_EQ (processador.getTailLengthSeconds(), 3.0);
    EXPECT_EQ (processador.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processador.getBus (false, 0)->getName(), "Output");

    auto layout = processador.getBusesLayout();
    for (const auto& [conjunto, aceito] : { std::pair { juce::AudioChannelSet::stereo(), true },
                                            std::pair { juce::AudioChannelSet::mono(), true },
                                            std::pair { juce::AudioChannelSet::create5point1(), false },
                                            std::pair { juce::AudioChannelSet::disabled(), false } })
    {
        layout.outputBuses.getReference (0) = conjunto;
        EXPECT_EQ (processador.checkBusesLayoutSupported (layout), aceito) << conjunto.getDescription();
    }
}

TEST_F (Processor, TwentyThreeParametersWithTheirIdsNamesDefaultsAndTexts)
{
    const auto& parametros = processador.getParameters();
    ASSERT_EQ (parametros.size(), NUM_PARAMS);
    for (int i = 0; i < NUM_PARAMS; ++i)
    {
        auto* comoFloat = dynamic_cast<juce::AudioParameterFloat*> (parametros[i]);
        ASSERT_NE (comoFloat, nullptr);
        EXPECT_EQ (comoFloat->getParameterID(), PARAMS[i].id);
        EXPECT_EQ (comoFloat->get(), PARAMS[i].padrao);
        juce::AudioProcessorParameter* p = comoFloat;
        EXPECT_EQ (p->getName (64), juce::String::fromUTF8 (PARAMS[i].nome));
        EXPECT_EQ (p->getDefaultValue(), PARAMS[i].padrao);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getText (0.0f, 16), "0 %");
        EXPECT_EQ (p->getText (1.0f, 16), "100 %");
        EXPECT_EQ (p->getText (0.125f, 16), "12 %");
        EXPECT_EQ (p->getLabel(), "");
    }
    EXPECT_EQ (parametros[P_BATERIA]->getCurrentValueAsText(), "70 %");
    EXPECT_EQ (parametros[P_KEY]->getCurrentValueAsText(), "82 %");
    EXPECT_EQ (parametros[P_IMA]->getName (64), juce::String::fromUTF8 ("Ímã"));
}

TEST_F (Processor, FreshInstanceSelectorsReadTheDefaultTrack)
{
    EXPECT_EQ (indiceSeletor (valor (P_KEY), 12), 9);
    for (int i : { P_SCALE, P_PROGRESSAO, P_RITMO_BAIXO, P_ARP_MODO, P_RITMO_BATERIA })
        EXPECT_EQ (indiceSeletor (valor (i), 5), 0);
    EXPECT_EQ (indiceSeletor (valor (P_IMA), 3), 1);
    EXPECT_FALSE (arranjoFaixa (valor (P_ARRANJO)));
}

TEST_F (Processor, EveryBlockCopiesTheParametersIntoTheEngine)
{
    parametro (P_VOLUME, 0.25f);
    parametro (P_KEY, 0.5f);
    bloco();
    EXPECT_EQ (processador.motor.volume, 0.25f);
    EXPECT_EQ (processador.motor.key, 0.5f);
    EXPECT_FLOAT_EQ (processador.motor.ganhoVolume, std::pow (10.0f, 30.0f * (0.25f - 0.7f) / 20.0f));
}

TEST_F (Processor, MelodyReachesTheEngineAfterConstructionPrepareAndRestore)
{
    Step esperado[NUM_PASSOS] {};
    lerMelodia (MELODIA_PADRAO, esperado);
    bloco();
    for (int i = 0; i < NUM_PASSOS; ++i)
        EXPECT_EQ (processador.motor.passos[i], esperado[i]);

    // prepareToPlay resets the engine; the next block hands the melody over again
    processador.prepareToPlay (44100.0, BLOCO);
    EXPECT_EQ (processador.motor.passos[0], esperado[0]);
    processador.motor.passos[0] = Step {};
    bloco();
    EXPECT_EQ (processador.motor.passos[0], esperado[0]);

    juce::MemoryBlock salvo;
    processador.getStateInformation (salvo);
    processador.motor.passos[5] = Step { 1, 11, 1, 1 };
    bloco();
    EXPECT_EQ (processador.motor.passos[5], (Step { 1, 11, 1, 1 })) << "no hand-over without a change";
    processador.setStateInformation (salvo.getData(), int (salvo.getSize()));
    bloco();
    EXPECT_EQ (processador.motor.passos[5], esperado[5]);
}

TEST_F (Processor, TempoIsClampedForTheEngineButReportedAsReceived)
{
    host.bpm = 20.0;
    host.tocando = true;
    bloco();
    EXPECT_EQ (processador.motor.bpm, 30.0f);
    EXPECT_EQ (processador.bpm.load(), 20.0f);
    const auto e = eventos();
    ASSERT_FALSE (e.empty());
    EXPECT_EQ (e[0].tipo, EVENTO_PLAY);
    EXPECT_EQ (e[0].a, 20);

    host.bpm = 1000.0;
    bloco();
    EXPECT_EQ (processador.motor.bpm, 300.0f);
    EXPECT_EQ (processador.bpm.load(), 1000.0f);
}

TEST_F (Processor, PositionAdvancesAtTheHostTempo)
{
    // A note recorded at sample p of a block lands on the eighth of ppq0 + p * tempo / 60 / rate.
    host.bpm = 20.0;
    host.tocando = true;
    host.ppq = 1.0;                              // eighth 2
    const int meioSegundo = int (TAXA / 2);      // 1/6 quarter at 20 BPM: still eighth 2
    const int umSegundoEMeio = int (TAXA * 1.5); // +0.5 quarter: eighth 3
    juce::AudioBuffer<float> grande (2, umSegundoEMeio + 1);
    juce::MidiBuffer midi = notaOn (69, meioSegundo);
    midi.addEvent (juce::MidiMessage::noteOn (1, 71, juce::uint8 (100)), umSegundoEMeio);
    HostOffline longo (processador, TAXA, umSegundoEMeio + 1);
    longo.bpm = 20.0;
    longo.tocando = true;
    longo.ppq = 1.0;
    longo.processar (grande, midi);
    std::vector<int> passosGravados;
    for (const auto& e : eventos())
        if (e.tipo == EVENTO_NOTA)
            passosGravados.push_back (e.c);
    EXPECT_EQ (passosGravados, (std::vector<int> { 2, 3 }));
    EXPECT_NEAR (longo.ppq, 1.0 + (umSegundoEMeio + 1) * 20.0 / 60.0 / TAXA, 1e-12);
}

TEST_F (Processor, MissingOrNonFiniteTransportCountsAsAbsent)
{
    struct Caso
    {
        bool comPosicao;
        double ppq, bpm;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& c : { Caso { true, nan, inf }, Caso { true, inf, nan }, Caso { true, -inf, -inf } })
    {
        QuibadorProcessor p;
        HostOffline h (p, TAXA, BLOCO);
        h.comPosicao = c.comPosicao;
        h.ppq = c.ppq;
        h.bpm = c.bpm;
        h.tocando = true;
        juce::AudioBuffer<float> b (2, BLOCO);
        juce::MidiBuffer midi = notaOn (69, 0);
        h.processar (b, midi);
        EXPECT_EQ (p.bpm.load(), 120.0f);
        EXPECT_EQ (p.motor.bpm, 120.0f);
        Evento e;
        ASSERT_TRUE (p.lerEvento (e));
        EXPECT_EQ (e.tipo, EVENTO_PLAY);
        EXPECT_EQ (e.a, 120);
        ASSERT_TRUE (p.lerEvento (e));
        EXPECT_EQ (e.tipo, EVENTO_NOTA);
        EXPECT_EQ (e.c, 0) << "position 0 records on step 0";
        for (int c2 = 0; c2 < 2; ++c2)
            for (int i = 0; i < BLOCO; ++i)
                EXPECT_TRUE (std::isfinite (b.getSample (c2, i)));
    }
}

TEST_F (Processor, WithoutPlayHeadTheEngineIsNeverClockedButNotesPlay)
{
    host.comPosicao = false;
    host.tocando = true;
    bloco (BLOCO, notaOn (60));
    EXPECT_FALSE (processador.motor.rodando);
    EXPECT_FALSE (processador.tocando.load());
    EXPECT_TRUE (processador.motor.vozMelodia.gate);
    EXPECT_EQ (processador.notaSegurada, 60);
    const auto e = eventos();
    ASSERT_EQ (e.size(), 1u);
    EXPECT_EQ (e[0].tipo, EVENTO_NOTA);
    EXPECT_EQ (e[0].c, -1);

    // A play head that comes and goes: playing, then absent (stopped), then playing again.
    host.comPosicao = true;
    bloco();
    EXPECT_TRUE (processador.motor.rodando);
    host.comPosicao = false;
    bloco();
    EXPECT_FALSE (processador.motor.rodando);
    const auto transporte = eventos();
    ASSERT_EQ (transporte.size(), 2u);
    EXPECT_EQ (transporte[0].tipo, EVENTO_PLAY);
    EXPECT_EQ (transporte[1].tipo, EVENTO_STOP);
}

TEST_F (Processor, StopResetsTheEngineBeforeTheBlocksNotes)
{
    host.tocando = true;
    bloco();
    auto& m = processador.motor;
    m.compasso = 3;
    m.passoAtual = 5;
    m.passoMelodia = 2;
    m.secao = 1;
    m.acorde = 4;
    m.proximoPasso = 77;
    m.vozBaixo.gate = true;
    m.vozBaixo.fim = 9.0;
    m.tocaPad = false;
    eventos();

    host.tocando = false;
    juce::MidiBuffer midi = notaOn (60, 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, juce::uint8 (90)), 20);
    bloco (BLOCO, midi);

    const auto e = eventos();
    ASSERT_EQ (e.size(), 3u);
    EXPECT_EQ (e[0].tipo, EVENTO_STOP);
    EXPECT_EQ (e[1].tipo, EVENTO_NOTA);
    EXPECT_EQ (e[2].tipo, EVENTO_NOTA);
    EXPECT_EQ (m.compasso, -1);
    EXPECT_EQ (m.passoAtual, -1);
    EXPECT_EQ (m.passoMelodia, -1);
    EXPECT_EQ (m.secao, -1);
    EXPECT_EQ (m.proximoPasso, -1);
    EXPECT_EQ (m.acorde, 4);
    EXPECT_FALSE (m.vozBaixo.gate);
    EXPECT_EQ (m.vozBaixo.fim, -1.0);
    EXPECT_TRUE (m.tocaPad);
    EXPECT_EQ (processador.compasso.load(), -1);
    EXPECT_EQ (processador.acorde.load(), 4);
}

TEST_F (Processor, EventsComeInBlockOrderAndBarsAreReportedAgainAfterAStop)
{
    // transport first, then the notes, then the bar and the section
    parametro (P_ARRANJO, 1.0f);
    host.tocando = true;
    bloco (BLOCO, notaOn (60, 3));
    auto e = eventos();
    ASSERT_EQ (e.size(), 4u);
    EXPECT_EQ (e[0].tipo, EVENTO_PLAY);
    EXPECT_EQ (e[1].tipo, EVENTO_NOTA);
    EXPECT_EQ (e[2].tipo, EVENTO_ACORDE);
    EXPECT_EQ (e[2].a, 0);
    EXPECT_EQ (e[2].b, 0);
    EXPECT_EQ (e[3].tipo, EVENTO_SECAO);
    EXPECT_EQ (e[3].a, 0);
    bloco();
    EXPECT_TRUE (eventos().empty()) << "each bar once";

    // stop, then start again from the top: the same bar is reported again
    host.tocando = false;
    bloco();
    host.tocando = true;
    host.ppq = 0.0;
    bloco();
    e = eventos();
    ASSERT_EQ (e.size(), 4u);
    EXPECT_EQ (e[0].tipo, EVENTO_STOP);
    EXPECT_EQ (e[1].tipo, EVENTO_PLAY);
    EXPECT_EQ (e[2].tipo, EVENTO_ACORDE);
    EXPECT_EQ (e[2].b, 0);
    EXPECT_EQ (e[3].tipo, EVENTO_SECAO);
}

TEST_F (Processor, QueueKeepsTheOldest63EventsWhenNobodyReads)
{
    host.ppq = -1000.0; // pre-roll: the transport moves, no bar starts
    for (int i = 0; i < 70; ++i)
    {
        host.tocando = (i % 2) == 0;
        host.bpm = 100 + i;
        bloco (16);
    }
    const auto e = eventos();
    ASSERT_EQ (e.size(), 63u);
    for (size_t i = 0; i < 63; ++i)
    {
        EXPECT_EQ (e[i].tipo, i % 2 == 0 ? EVENTO_PLAY : EVENTO_STOP);
        EXPECT_EQ (e[i].a, 100 + int (i));
    }
    EXPECT_TRUE (eventos().empty());
}

TEST_F (Processor, NoteOffReleasesOnlyTheHeldNote)
{
    bloco (BLOCO, notaOn (60));
    bloco (BLOCO, notaOn (64));
    bloco (BLOCO, notaOff (60));
    EXPECT_TRUE (processador.motor.vozMelodia.gate) << "the first key's note-off keeps the second note";
    EXPECT_EQ (processador.notaSegurada, 64);
    bloco (BLOCO, notaOn (64, 0, 0));
    EXPECT_FALSE (processador.motor.vozMelodia.gate) << "velocity 0 is a note-off";
    EXPECT_EQ (processador.notaSegurada, -1);
}

TEST_F (Processor, ProcessorConsumesItsMidiAndIgnoresOtherMessages)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 1);
    const juce::uint8 sysex[] = { 0x90, 0x40, 0x7f, 0x01, 0x02 };
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, 5), 2);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, juce::uint8 (1)), BLOCO + 100);
    juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, BLOCO);
    host.processar (vista, midi);
    EXPECT_TRUE (midi.isEmpty());
    const auto e = eventos();
    ASSERT_EQ (e.size(), 1u) << "only the note-on, even past the block's end";
    EXPECT_EQ (e[0].a, 60);
}

TEST_F (Processor, ZeroSampleBlocksAndMonoBusesAreHandled)
{
    bloco (0, notaOn (60));
    EXPECT_EQ (eventos().size(), 1u);

    QuibadorProcessor mono;
    HostOffline h (mono, TAXA, BLOCO, 1);
    EXPECT_EQ (mono.getTotalNumOutputChannels(), 1);
    juce::AudioBuffer<float> b (1, BLOCO);
    b.clear();
    juce::MidiBuffer midi;
    h.processar (b, midi);
    for (int i = 0; i < BLOCO; ++i)
        EXPECT_TRUE (std::isfinite (b.getSample (0, i)));
}

TEST (Lv2Transport, CarriedOnOnlyUnderTheLv2Wrapper)
{
    for (const auto tipo : { juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3 })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (tipo);
        QuibadorProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        HostOffline host (p, 48000.0, 480);
        host.tocando = true;
        host.ppq = 3.5;
        juce::AudioBuffer<float> b (2, 480);
        juce::MidiBuffer midi;
        host.processar (b, midi); // 3.5 .. 3.52 quarters
        host.comPosicao = false;  // the wrapper lost the position
        for (int i = 0; i < 25; ++i)
            host.processar (b, midi); // +0.5 quarter: across the bar line at 4
        const bool lv2 = tipo == juce::AudioProcessor::wrapperType_LV2;
        EXPECT_EQ (p.tocando.load(), lv2);
        EXPECT_EQ (p.compasso.load(), lv2 ? 1 : -1);
        if (lv2)
        {
            EXPECT_EQ (p.passoAtual.load(), 0);
            EXPECT_NEAR (p.motor.ultimoPpq, 4.02 - 2.0 / 48000.0, 1e-9) << "the last sample's position";
        }
    }
}
