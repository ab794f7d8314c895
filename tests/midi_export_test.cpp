#include "../source/processor/Exportacao.h"
#include "../source/processor/QuibadorProcessor.h"
#include "midi/Partitura.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace
{
// (tick, note, velocity) of a note-on, or (tick, note, 0) of a note-off.
using Eventos = std::vector<std::tuple<int64_t, int, int>>;

struct Partes
{
    std::map<int, Eventos> ligadas, desligadas; // by track 1..5
};

int64_t tick (int64_t amostra, double bpm, double taxa)
{
    // 960 ticks per quarter note, from the sample itself.
    return std::llround (double (amostra) * bpm * 16.0 / taxa);
}

// What the engine plays (with its sound, or only its sequencer: the notes are the sequencer's either way): parameters and melody copied from the processor, then, block by
// block as the processor runs it, `clock` and `process` for every sample; the notes it reports, by track.
Partes tocar (const QuibadorProcessor& p, bool faixa, int compassos, double bpm, double taxa, int bloco, bool comSom,
              double& energia)
{
    auto motor = std::make_unique<quibador::Quibador>();
    for (int i = 0; i < quibador::NUM_PARAMS; ++i)
        (*motor).*quibador::Quibador::ENTRADAS[i] = p.valores[i]->load();
    motor->arranjo = faixa ? 1.0f : 0.0f;
    p.copiarPassos (motor->passos);
    motor->prepare (taxa);
    motor->notas.reiniciar();

    Partes r;
    const auto guardar = [&] (int64_t inicio) {
        for (const auto& e : motor->notas)
        {
            const int faixaMidi = 1 + quibador::Partitura::faixaDe (e.parte);
            const auto t = tick (inicio + e.amostra, bpm, taxa);
            if (e.liga)
                r.ligadas[faixaMidi].push_back ({ t, e.nota, e.velocidade });
            else
                r.desligadas[faixaMidi].push_back ({ t, e.nota, 0 });
        }
    };
    const double ppqPorAmostra = bpm / 60.0 / taxa;
    const auto total = int64_t (std::llround (compassos * 4.0 / ppqPorAmostra));
    energia = 0.0;
    for (int64_t inicio = 0; inicio < total; inicio += bloco)
    {
        const int n = int (std::min<int64_t> (bloco, total - inicio));
        motor->bpm = float (std::clamp (bpm, 30.0, 300.0));
        motor->derivar();
        motor->notas.limpar();
        const double ppq = double (inicio) * bpm / 60.0 / taxa;
        for (int i = 0; i < n; ++i)
        {
            motor->notas.amostra = i;
            motor->clock (ppq + i * ppqPorAmostra);
            if (comSom)
            {
                float e = 0.0f, d = 0.0f;
                motor->process (e, d);
                energia += double (e) * e + double (d) * d;
            }
        }
        guardar (inicio);
    }
    motor->notas.limpar();
    motor->parar();
    guardar (total);
    return r;
}

Partes lerArquivo (const std::vector<uint8_t>& bytes, juce::MidiFile& arquivo)
{
    juce::MemoryInputStream entrada (bytes.data(), bytes.size(), false);
    EXPECT_TRUE (arquivo.readFrom (entrada, false));
    Partes r;
    for (int t = 1; t < arquivo.getNumTracks(); ++t)
        for (const auto* e : *arquivo.getTrack (t))
        {
            const auto& m = e->message;
            const auto tk = int64_t (m.getTimeStamp());
            if (m.isNoteOn())
                r.ligadas[t].push_back ({ tk, m.getNoteNumber(), m.getVelocity() });
            else if (m.isNoteOff())
                r.desligadas[t].push_back ({ tk, m.getNoteNumber(), 0 });
        }
    return r;
}

Eventos ordenados (Eventos v)
{
    std::sort (v.begin(), v.end());
    return v;
}
} // namespace

// The song played by the engine and the MIDI file of the same state: part by part, every note starts
// and ends at the tick of the engine's sample, over 32 bars, at 44.1, 48 and 96 kHz, at 61 and 173 BPM,
// whatever the blocks; every start lies on its sixteenth's tick (no drift).
TEST (MidiExport, EveryNoteAtTheTickOfTheEnginesSample)
{
    QuibadorProcessor processador;
    processador.setCurrentProgram (7);
    processador.puxarFaixa();
    for (const double taxa : { 44100.0, 48000.0, 96000.0 })
        for (const double bpm : { 61.0, 173.0 })
        {
            SCOPED_TRACE (testing::Message() << taxa << " Hz, " << bpm << " BPM");
            // With the sound once (the slowest to run); the notes come from the same sequencer either way.
            const bool comSom = taxa == 44100.0 && bpm == 173.0;
            double energia = 0.0;
            const auto tocado = tocar (processador, true, 32, bpm, taxa, 333, comSom, energia);
            if (comSom)
            {
                EXPECT_GT (energia, 1.0);
            }

            juce::MidiFile arquivo;
            const auto exportado = lerArquivo (exportarMidi (processador, { 32, true, bpm, taxa, 512 }).bytes(), arquivo);
            EXPECT_EQ (arquivo.getNumTracks(), 6);
            EXPECT_EQ (arquivo.getTimeFormat(), 960);
            for (int faixa = 1; faixa <= 5; ++faixa)
            {
                SCOPED_TRACE (quibador::Partitura::NOMES[faixa - 1]);
                const auto& ligadas = tocado.ligadas.at (faixa);
                EXPECT_GT (ligadas.size(), 16u);
                EXPECT_EQ (ordenados (exportado.ligadas.at (faixa)), ordenados (ligadas));
                EXPECT_EQ (ordenados (exportado.desligadas.at (faixa)), ordenados (tocado.desligadas.at (faixa)));
                EXPECT_EQ (tocado.desligadas.at (faixa).size(), ligadas.size());
                for (const auto& [t, nota, velocidade] : ligadas)
                    ASSERT_EQ (t % 240, 0) << "note " << nota << " at tick " << t;
            }
        }
}

// The loop export has four bars of every part; the song's 32 bars start with the intro, where only the
// arpeggio and the pad play.
TEST (MidiExport, LoopAndSongArrangements)
{
    QuibadorProcessor processador;
    juce::MidiFile loop, faixa;
    const auto l = lerArquivo (exportarMidi (processador, { 4, false, 120.0, 48000.0, 512 }).bytes(), loop);
    const auto f = lerArquivo (exportarMidi (processador, { 32, true, 120.0, 48000.0, 512 }).bytes(), faixa);
    for (int t = 1; t <= 5; ++t)
    {
        ASSERT_FALSE (l.ligadas.at (t).empty()) << t;
        EXPECT_LT (std::get<0> (l.ligadas.at (t).back()), 4 * 3840);
        EXPECT_LE (std::get<0> (l.desligadas.at (t).back()), 4 * 3840);
        const auto primeira = std::get<0> (ordenados (f.ligadas.at (t)).front());
        if (t == 3 || t == 5)
            EXPECT_EQ (primeira, 0) << t;
        else
            EXPECT_GE (primeira, 4 * 3840) << t; // drums, bass (from VERSO) and melody (from REFRÃO)
    }
    EXPECT_GE (std::get<0> (ordenados (f.ligadas.at (4)).front()), 12 * 3840);

    // Conductor: the markers only in the song, one chord text per bar.
    const auto contar = [] (const juce::MidiFile& a, int tipo) {
        int n = 0;
        for (const auto* e : *a.getTrack (0))
            n += e->message.isMetaEvent() && e->message.getMetaEventType() == tipo;
        return n;
    };
    EXPECT_EQ (contar (loop, 6), 0);
    EXPECT_EQ (contar (faixa, 6), 5);
    EXPECT_EQ (contar (loop, 1), 4);
    EXPECT_EQ (contar (faixa, 1), 32);
}
