#include "Gravacao.h"
#include "PluginFixture.h"

#include "processor/Parametros.h"
#include "theory/Seletor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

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

namespace
{
// How much louder a is than b over [de, end) as the least-squares gain from b to a, and how far a strays
// from b scaled by that gain, relative to a's peak (a scaled copy strays by nothing).
std::pair<double, double> ganhoEDesvio (const std::vector<float>& a, const std::vector<float>& b, size_t de)
{
    double ab = 0.0, bb = 0.0, maior = 0.0, desvio = 0.0;
    for (size_t i = de; i < a.size(); ++i)
    {
        ab += double (a[i]) * double (b[i]);
        bb += double (b[i]) * double (b[i]);
    }
    const double ganho = bb > 0.0 ? ab / bb : 0.0;
    for (size_t i = de; i < a.size(); ++i)
    {
        maior = std::max (maior, std::abs (double (a[i])));
        desvio = std::max (desvio, std::abs (double (a[i]) - ganho * double (b[i])));
    }
    return { ganho, maior > 0.0 ? desvio / maior : 1.0 };
}

// One cycle of the melody (16 eighths) from position 0 at 120 BPM: its note-ons as (eighth, note).
std::vector<std::pair<int, int>> cicloDaMelodia (QuibadorProcessor& p, HostOffline& host)
{
    p.definirSaidaMidi (true);
    host.ppq = 0.0;
    host.tocando = true;
    Gravacao g;
    const double oitava = host.amostrasPorSeminima() / 2.0;
    g.tocar (host, int (16 * oitava));
    host.tocando = false;
    g.tocar (host, 1);
    std::vector<std::pair<int, int>> notas;
    for (const auto& n : g.ligadas (PARTE_MELODIA))
    {
        EXPECT_EQ (std::fmod (double (n.amostra), oitava), 0.0) << "a melody note off its eighth at " << n.amostra;
        notas.push_back ({ int (double (n.amostra) / oitava), n.nota });
    }
    Evento e;
    while (p.lerEvento (e)) {}
    return notas;
}
} // namespace

TEST_F (Processor, EveryBlockCopiesTheParametersIntoTheEngine)
{
    // Two instances side by side, playing quietly. After four blocks this one gets a new volume: from its
    // next block on it sounds as the other, 13.5 dB softer (30 dB over the knob's travel). Then a new
    // key: from its next block on its notes are the other's, moved to the new key.
    QuibadorProcessor outro;
    HostOffline hostOutro (outro, TAXA, BLOCO);
    for (auto* p : { &processador, &outro })
    {
        p->definirSaidaMidi (true);
        for (int i : { P_BATERIA, P_BAIXO, P_ARPEJO, P_MELODIA, P_PAD })
            p->definirParametro (i, 0.1f);
    }
    host.tocando = hostOutro.tocando = true;
    Gravacao este, aquele;
    este.tocar (host, 4 * BLOCO);
    aquele.tocar (hostOutro, 4 * BLOCO);
    ASSERT_EQ (este.esquerda, aquele.esquerda);

    parametro (P_VOLUME, 0.25f);
    este.tocar (host, 40 * BLOCO);
    aquele.tocar (hostOutro, 40 * BLOCO);
    const auto [ganho, desvio] = ganhoEDesvio (este.esquerda, aquele.esquerda, 4 * BLOCO);
    EXPECT_NEAR (20.0 * std::log10 (ganho), 30.0 * (0.25 - 0.7), 0.1);
    EXPECT_LT (desvio, 0.02);
    EXPECT_GT (*std::max_element (aquele.esquerda.begin(), aquele.esquerda.end()), 0.01f);

    parametro (P_KEY, 0.5f);
    const auto mudanca = este.amostras();
    este.tocar (host, 200 * BLOCO); // past the next bar line
    aquele.tocar (hostOutro, 200 * BLOCO);
    const int salto = indiceSeletor (0.5f, NUM_NOTAS) - indiceSeletor (PARAMS[P_KEY].padrao, NUM_NOTAS);
    ASSERT_NE (salto, 0);
    for (const auto parte : { PARTE_BAIXO, PARTE_ARPEJO, PARTE_MELODIA })
    {
        const auto a = este.ligadas (parte, mudanca), b = aquele.ligadas (parte, mudanca);
        ASSERT_EQ (a.size(), b.size()) << "part " << int (parte);
        EXPECT_FALSE (a.empty()) << "part " << int (parte);
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ (a[i].amostra, b[i].amostra) << "part " << int (parte);
            EXPECT_EQ (a[i].nota, b[i].nota + salto) << "part " << int (parte) << " at " << a[i].amostra;
        }
    }
    // The pad voices its chords anew in each key: the same pitch classes, moved.
    const auto classes = [] (const std::vector<NotaSaida>& notas, int deslocamento) {
        std::multiset<std::pair<int64_t, int>> c;
        for (const auto& n : notas)
            c.insert ({ n.amostra, ((n.nota + deslocamento) % 12 + 12) % 12 });
        return c;
    };
    const auto padEste = este.ligadas (PARTE_PAD, mudanca);
    EXPECT_FALSE (padEste.empty());
    EXPECT_EQ (classes (padEste, 0), classes (aquele.ligadas (PARTE_PAD, mudanca), salto));
    EXPECT_EQ (este.ligadas (PARTE_BUMBO, mudanca), aquele.ligadas (PARTE_BUMBO, mudanca)) << "the drums keep their notes";
}

TEST_F (Processor, MelodyReachesTheEngineAfterConstructionPrepareAndRestore)
{
    // A fresh instance plays the default melody: a note on every eighth of a step that starts one.
    Step esperado[NUM_PASSOS] {};
    lerMelodia (MELODIA_PADRAO, esperado);
    const auto padrao = cicloDaMelodia (processador, host);
    ASSERT_FALSE (padrao.empty());
    EXPECT_EQ (padrao.front(), (std::pair<int, int> { 0, 69 + 7 })) << "step 0: degree 5 of A minor";
    for (const auto& [oitava, nota] : padrao)
        EXPECT_TRUE (esperado[oitava].ativo) << "eighth " << oitava;

    // The same melody written in by hand plays the same notes.
    {
        QuibadorProcessor outro;
        HostOffline hostOutro (outro, TAXA, BLOCO);
        outro.escreverPassos (esperado);
        EXPECT_EQ (cicloDaMelodia (outro, hostOutro), padrao);
    }

    // prepareToPlay resets the engine, at another rate: the melody is still played.
    {
        HostOffline outraTaxa (processador, 44100.0, BLOCO);
        EXPECT_EQ (cicloDaMelodia (processador, outraTaxa), padrao);
    }
    processador.setPlayHead (&host);
    processador.prepareToPlay (TAXA, BLOCO);
    EXPECT_EQ (cicloDaMelodia (processador, host), padrao);

    // Nothing is handed over while the melody does not change (the engine's copy is not rewritten every
    // block; nothing outside shows it, as both copies agree).
    processador.motor.passos[5] = Step { 1, 11, 1, 1 };
    bloco();
    EXPECT_EQ (processador.motor.passos[5], (Step { 1, 11, 1, 1 })) << "no hand-over without a change";

    // A new melody plays; restoring a state brings its melody back.
    juce::MemoryBlock salvo;
    processador.getStateInformation (salvo);
    Step outra[NUM_PASSOS] {};
    std::copy (std::begin (esperado), std::end (esperado), outra);
    outra[5] = Step { 1, 4, 1, 0 };
    processador.escreverPassos (outra);
    const auto mudada = cicloDaMelodia (processador, host);
    EXPECT_NE (mudada, padrao);
    processador.setStateInformation (salvo.getData(), int (salvo.getSize()));
    EXPECT_EQ (cicloDaMelodia (processador, host), padrao);
}

namespace
{
// How long after a short key its first echo comes back, in samples at 48 kHz: the host stopped at `bpm`,
// the melody alone through the full echo (no room, drive or tape). The echo repeats three quarters of a
// beat later at the engine's tempo; the first sample louder than twice the key itself is taken.
int64_t retornoDoEco (double bpm)
{
    QuibadorProcessor p;
    for (int i : { P_BATERIA, P_BAIXO, P_ARPEJO, P_PAD, P_ESPACO, P_VHS, P_DRIVE })
        p.definirParametro (i, 0.0f);
    p.definirParametro (P_ECO, 1.0f);
    HostOffline h (p, 48000.0, 512);
    h.bpm = bpm;
    juce::MidiBuffer tecla;
    tecla.addEvent (juce::MidiMessage::noteOn (1, 69, juce::uint8 (100)), 0);
    tecla.addEvent (juce::MidiMessage::noteOff (1, 69), 480);
    Gravacao g;
    g.tocar (h, 2 * 48000, 512, tecla);
    const auto& x = g.esquerda;
    size_t inicio = 0;
    while (inicio < x.size() && x[inicio] == 0.0f)
        ++inicio;
    float seco = 0.0f;
    for (size_t i = inicio; i < std::min (x.size(), inicio + 1440); ++i)
        seco = std::max (seco, std::abs (x[i]));
    for (size_t i = inicio + 1440; i < x.size(); ++i)
        if (std::abs (x[i]) > 2.0f * seco)
            return int64_t (i - inicio);
    return -1;
}
} // namespace

TEST_F (Processor, TempoIsClampedForTheEngineButReportedAsReceived)
{
    host.bpm = 20.0;
    host.tocando = true;
    bloco();
    EXPECT_EQ (processador.bpm.load(), 20.0f);
    const auto e = eventos();
    ASSERT_FALSE (e.empty());
    EXPECT_EQ (e[0].tipo, EVENTO_PLAY);
    EXPECT_EQ (e[0].a, 20);

    host.bpm = 1000.0;
    bloco();
    EXPECT_EQ (processador.bpm.load(), 1000.0f);

    // The engine's tempo is heard in the echo, three quarters of a beat: at 20 BPM it repeats as at 30
    // (1.5 s), at 1000 as at 300 (0.15 s).
    for (const auto& [tempo, atraso] : { std::pair { 20.0, 72000 }, std::pair { 1000.0, 7200 }, std::pair { 120.0, 18000 } })
        EXPECT_NEAR (double (retornoDoEco (tempo)), atraso, 480.0) << tempo;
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
    // The engine plays at 120 BPM then: its echo comes back after three eighths of a second.
    for (const double tempo : { nan, inf, -inf })
        EXPECT_NEAR (double (retornoDoEco (tempo)), 18000.0, 480.0) << tempo;
}

TEST_F (Processor, WithoutPlayHeadTheEngineIsNeverClockedButNotesPlay)
{
    processador.definirSaidaMidi (true);
    host.comPosicao = false;
    host.tocando = true;
    Gravacao g;
    g.tocar (host, BLOCO, BLOCO, notaOn (60));
    EXPECT_FALSE (processador.tocando.load());
    EXPECT_EQ (g.notas, (std::vector<NotaSaida> { { 0, CANAIS_PARTES[PARTE_MELODIA], 60, true } })) << "the key sounds, nothing else";
    EXPECT_EQ (soando (g.notas), (std::set<std::pair<int, int>> { { CANAIS_PARTES[PARTE_MELODIA], 60 } })) << "and holds";
    const auto e = eventos();
    ASSERT_EQ (e.size(), 1u);
    EXPECT_EQ (e[0].tipo, EVENTO_NOTA);
    EXPECT_EQ (e[0].c, -1);

    // A play head that comes and goes: playing (the sequencer plays from its first sample), then absent
    // (stopped: what was sent ends in that block, nothing new starts).
    host.comPosicao = true;
    host.ppq = 0.0;
    g.tocar (host, BLOCO);
    EXPECT_TRUE (processador.tocando.load());
    const auto sequenciador = g.ligadas (PARTE_BUMBO, BLOCO);
    ASSERT_FALSE (sequenciador.empty());
    EXPECT_EQ (sequenciador[0].amostra, BLOCO);
    host.comPosicao = false;
    const auto parada = g.amostras();
    g.tocar (host, 40 * BLOCO);
    EXPECT_FALSE (processador.tocando.load());
    for (const auto& n : g.notas)
    {
        if (n.amostra >= parada)
        {
            EXPECT_FALSE (n.liga) << "channel " << n.canal << " note " << n.nota << " at " << n.amostra;
            EXPECT_EQ (n.amostra, parada);
        }
    }
    EXPECT_GT (g.daParte (PARTE_BUMBO, parada).size(), 0u) << "the drums sent were ended";
    EXPECT_TRUE (soando (g.notas).empty()) << "the key's note too: the engine stopped";
    std::vector<int> transporte;
    for (const auto& evento : eventos())
        if (evento.tipo == EVENTO_PLAY || evento.tipo == EVENTO_STOP)
            transporte.push_back (evento.tipo);
    EXPECT_EQ (transporte, (std::vector<int> { EVENTO_PLAY, EVENTO_STOP }));
}

TEST_F (Processor, StopResetsTheEngineBeforeTheBlocksNotes)
{
    // Bar 3 of the song (its intro) playing from 13.1 quarters (the bar starts with the next sixteenth),
    // the arpeggio holding each note to the next ("Pegada" full); the host stops at 13.53 with two keys
    // in its block.
    processador.definirSaidaMidi (true);
    parametro (P_ARRANJO, 1.0f);
    parametro (P_PEGADA, 1.0f);
    host.tocando = true;
    host.ppq = 13.1;
    Gravacao g;
    g.tocar (host, 20 * BLOCO);
    ASSERT_EQ (processador.compasso.load(), 3);
    ASSERT_GE (processador.passoAtual.load(), 0);
    ASSERT_GE (processador.passoMelodia.load(), 0);
    ASSERT_GE (processador.secao.load(), 0);
    const int acorde = processador.acorde.load();
    ASSERT_FALSE (g.ligadas (PARTE_ARPEJO).empty());
    ASSERT_EQ (soando (g.notas).count ({ CANAIS_PARTES[PARTE_ARPEJO], g.ligadas (PARTE_ARPEJO).back().nota }), 1u) << "an arpeggio note sounds";
    eventos();

    host.tocando = false;
    juce::MidiBuffer midi = notaOn (60, 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, juce::uint8 (90)), 20);
    const auto parada = g.amostras();
    g.tocar (host, BLOCO, BLOCO, midi);

    const auto e = eventos();
    ASSERT_EQ (e.size(), 3u);
    EXPECT_EQ (e[0].tipo, EVENTO_STOP);
    EXPECT_EQ (e[1].tipo, EVENTO_NOTA);
    EXPECT_EQ (e[2].tipo, EVENTO_NOTA);
    EXPECT_EQ (processador.compasso.load(), -1);
    EXPECT_EQ (processador.passoAtual.load(), -1);
    EXPECT_EQ (processador.passoMelodia.load(), -1);
    EXPECT_EQ (processador.secao.load(), -1);
    EXPECT_EQ (processador.acorde.load(), acorde) << "the chord stays";
    // Everything the song had started ends at the block's first sample, before the keys play; the
    // second key's note is all that sounds.
    for (const auto& n : g.notas)
    {
        if (n.amostra >= parada && ! n.liga && n.canal != CANAIS_PARTES[PARTE_MELODIA])
        {
            EXPECT_EQ (n.amostra, parada) << "channel " << n.canal;
        }
    }
    EXPECT_EQ (soando (g.notas), (std::set<std::pair<int, int>> { { CANAIS_PARTES[PARTE_MELODIA], 62 } }));
    // The sections let every group play again (nothing outside shows it while stopped: the host's stop
    // already lets every group sound).
    EXPECT_TRUE (processador.motor.tocaPad && processador.motor.tocaBateria && processador.motor.tocaMelodia);

    // Started again a little further on (13.8), the song does not play the sixteenth due when it stopped
    // (13.75): it waits for the next one (14.0, 4800 samples on).
    host.tocando = true;
    host.ppq = 13.8;
    const auto reinicio = g.amostras();
    g.tocar (host, 20 * BLOCO);
    const auto arpejo = g.ligadas (PARTE_ARPEJO, reinicio);
    ASSERT_FALSE (arpejo.empty());
    EXPECT_EQ (arpejo.front().amostra - reinicio, 4800);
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
    processador.definirSaidaMidi (true);
    const int canal = CANAIS_PARTES[PARTE_MELODIA];
    Gravacao g;
    g.tocar (host, BLOCO, BLOCO, notaOn (60));
    g.tocar (host, BLOCO, BLOCO, notaOn (64));
    EXPECT_EQ (g.notas, (std::vector<NotaSaida> { { 0, canal, 60, true }, { BLOCO, canal, 60, false }, { BLOCO, canal, 64, true } }));
    g.tocar (host, BLOCO, BLOCO, notaOff (60));
    EXPECT_EQ (g.notas.size(), 3u) << "the first key's note-off keeps the second note";
    EXPECT_EQ (soando (g.notas), (std::set<std::pair<int, int>> { { canal, 64 } }));
    g.tocar (host, BLOCO, BLOCO, notaOn (64, 7, 0));
    EXPECT_EQ (g.notas.back(), (NotaSaida { 3 * BLOCO + 7, canal, 64, false })) << "velocity 0 is a note-off";
    EXPECT_EQ (g.notas.size(), 4u);
    EXPECT_TRUE (soando (g.notas).empty());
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
        p.definirSaidaMidi (true);
        host.tocando = true;
        host.ppq = 3.5;
        Gravacao g;
        g.tocar (host, 480, 480);      // 3.5 .. 3.52 quarters
        host.comPosicao = false;       // the wrapper lost the position
        g.tocar (host, 25 * 480, 480); // +0.5 quarter: across the bar line at 4
        const bool lv2 = tipo == juce::AudioProcessor::wrapperType_LV2;
        EXPECT_EQ (p.tocando.load(), lv2);
        EXPECT_EQ (p.compasso.load(), lv2 ? 1 : -1);
        // The carried position is exact to the sample: the bar's kick at 4.0, 12000 samples from 3.5.
        std::vector<int64_t> bumbos;
        for (const auto& n : g.ligadas (PARTE_BUMBO))
            if (n.nota == NOTA_BUMBO)
                bumbos.push_back (n.amostra);
        EXPECT_EQ (bumbos, lv2 ? std::vector<int64_t> { 12000 } : std::vector<int64_t> {});
        if (lv2)
        {
            EXPECT_EQ (p.passoAtual.load(), 0);
        }
    }
}
