// The MIDI file writer: a file made from any tracks, notes (negative, overlapping, held to the end, out of
// range), texts, tempo and key, read back by the framework's Standard MIDI File reader. It must read as
// type 1 at 960 ticks per quarter note with one track per part after the conductor, the tempo written,
// every marker and chord name, and each part's notes as pairs of on and off at the ticks the writer
// promises (starts clamped to 0, every note at least a tick long, values clamped to MIDI's range).
#include "Comum.h"

#include "midi/ArquivoMidi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quibador;

namespace
{
std::string texto (FuzzedDataProvider& d)
{
    return d.ConsumeRandomLengthString (d.ConsumeBool() ? 16 : 300);
}

int64_t tick (FuzzedDataProvider& d)
{
    // Up to 2^24 ticks: 4,369 bars, longer than any song the plug-in or the render tool writes.
    return d.ConsumeBool() ? d.ConsumeIntegralInRange<int64_t> (-2000, 1 << 24) : d.ConsumeIntegralInRange<int64_t> (0, 64) * 240;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* dados, size_t tamanho)
{
    FuzzedDataProvider d (dados, tamanho);
    ArquivoMidi a;
    a.nome = texto (d);
    a.bpm = d.ConsumeFloatingPointInRange (1.0, 1000.0);
    a.tom = d.ConsumeIntegralInRange (-30, 30);
    a.menor = d.ConsumeBool();
    a.fim = tick (d);
    for (int i = d.ConsumeIntegralInRange (0, 8); i > 0; --i)
        a.marcadores.push_back ({ tick (d), texto (d) });
    for (int i = d.ConsumeIntegralInRange (0, 16); i > 0; --i)
        a.acordes.push_back ({ tick (d), texto (d) });
    for (int i = d.ConsumeIntegralInRange (0, 6); i > 0; --i)
    {
        ArquivoMidi::Faixa f;
        f.nome = texto (d);
        f.canal = d.ConsumeIntegralInRange (-2, 20);
        f.programa = d.ConsumeIntegralInRange (-2, 200);
        for (int k = d.ConsumeIntegralInRange (0, 64); k > 0 && d.remaining_bytes() > 0; --k)
        {
            ArquivoMidi::Nota n;
            n.inicio = tick (d);
            n.fim = d.ConsumeIntegralInRange (0, 9) == 0 ? ArquivoMidi::SOANDO : n.inicio + d.ConsumeIntegralInRange<int64_t> (-100, 10000);
            n.nota = d.ConsumeIntegralInRange (-10, 140);
            n.velocidade = d.ConsumeIntegralInRange (-10, 140);
            f.notas.push_back (n);
        }
        a.faixas.push_back (std::move (f));
    }

    const auto bytes = a.bytes();
    juce::MemoryInputStream entrada (bytes.data(), bytes.size(), false);
    juce::MidiFile lido;
    int formato = -1;
    EXIGIR (lido.readFrom (entrada, false, &formato), "the reader refuses the file");
    EXIGIR (formato == 1, "type %d", formato);
    EXIGIR (lido.getTimeFormat() == ArquivoMidi::TICKS_POR_SEMINIMA, "time format %d", int (lido.getTimeFormat()));
    EXIGIR (lido.getNumTracks() == int (a.faixas.size()) + 1, "%d tracks for %d parts", lido.getNumTracks(), int (a.faixas.size()));

    // The conductor: the tempo, and every marker and chord name.
    const auto& regente = *lido.getTrack (0);
    int tempos = 0, marcadores = 0, acordes = 0;
    for (const auto* e : regente)
    {
        const auto& m = e->message;
        if (m.isTempoMetaEvent())
        {
            ++tempos;
            const double esperado = std::clamp (60.0e6 / a.bpm, 1.0, double (0xFFFFFF));
            EXIGIR (std::abs (m.getTempoSecondsPerQuarterNote() * 1.0e6 - esperado) <= 0.5, "tempo %g for %g BPM",
                    m.getTempoSecondsPerQuarterNote(), a.bpm);
        }
        else if (m.isTextMetaEvent() && m.getMetaEventType() == 0x06)
            ++marcadores;
        else if (m.isTextMetaEvent() && m.getMetaEventType() == 0x01)
            ++acordes;
    }
    EXIGIR (tempos == 1, "%d tempo events", tempos);
    EXIGIR (marcadores == int (a.marcadores.size()) && acordes == int (a.acordes.size()), "%d of %d markers, %d of %d chords",
            marcadores, int (a.marcadores.size()), acordes, int (a.acordes.size()));

    // Every part's notes, as the writer promises them.
    int64_t ultimo = a.fim;
    for (const auto& f : a.faixas)
        for (const auto& n : f.notas)
            ultimo = std::max ({ ultimo, n.inicio, n.fim == ArquivoMidi::SOANDO ? n.inicio : n.fim });
    for (const auto& m : a.marcadores)
        ultimo = std::max (ultimo, m.tick);
    for (const auto& m : a.acordes)
        ultimo = std::max (ultimo, m.tick);
    // MIDI cannot tell two overlapping notes of the same key apart: the starts (with key and velocity)
    // and, per key, the ends are compared as sets.
    for (size_t i = 0; i < a.faixas.size(); ++i)
    {
        const auto& f = a.faixas[i];
        std::vector<std::tuple<int64_t, int, int>> inicios, iniciosLidos;
        std::vector<std::pair<int, int64_t>> fins, finsLidos;
        for (const auto& n : f.notas)
        {
            const int64_t inicio = std::max<int64_t> (0, n.inicio);
            const int64_t fim = std::clamp (n.fim, inicio + 1, std::max (ultimo, inicio + 1));
            inicios.emplace_back (inicio, std::clamp (n.nota, 0, 127), std::clamp (n.velocidade, 1, 127));
            fins.emplace_back (std::clamp (n.nota, 0, 127), fim);
        }
        const int canal = std::clamp (f.canal, 1, 16);
        for (const auto* e : *lido.getTrack (int (i) + 1))
        {
            const auto& m = e->message;
            if (m.isNoteOnOrOff())
                EXIGIR (m.getChannel() == canal, "channel %d for %d", m.getChannel(), canal);
            if (m.isNoteOn())
                iniciosLidos.emplace_back (int64_t (m.getTimeStamp()), m.getNoteNumber(), int (m.getVelocity()));
            else if (m.isNoteOff())
                finsLidos.emplace_back (m.getNoteNumber(), int64_t (m.getTimeStamp()));
            else if (m.isProgramChange())
                EXIGIR (f.programa >= 0 && m.getProgramChangeNumber() == std::min (f.programa, 127), "program %d",
                        m.getProgramChangeNumber());
        }
        std::sort (inicios.begin(), inicios.end());
        std::sort (iniciosLidos.begin(), iniciosLidos.end());
        std::sort (fins.begin(), fins.end());
        std::sort (finsLidos.begin(), finsLidos.end());
        EXIGIR (iniciosLidos == inicios, "part %d: %d notes read for %d written", int (i), int (iniciosLidos.size()),
                int (inicios.size()));
        EXIGIR (finsLidos == fins, "part %d: %d note ends read for %d written", int (i), int (finsLidos.size()), int (fins.size()));
    }
    return 0;
}
