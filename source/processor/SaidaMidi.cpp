/*
 * Turns one block's engine notes into note messages in the host's buffer, keeping a 16-by-128
 * table of the notes it has sent on, and a count of them, so that it only ever ends notes it
 * started.
 */
#include "SaidaMidi.h"

void SaidaMidi::escrever (const quibador::ListaNotas& notas, bool ligada, bool cortar, int numAmostras,
                          juce::MidiBuffer& midi)
{
    // With `cortar`, or when switched off, every note still on is ended at sample 0, before this
    // block's own notes.
    if (cortar || ! ligada)
        desligarTodas (midi, 0);
    if (! ligada)
        return;
    // An empty block gives 0, not -1, so the clamp range stays valid.
    const int ultima = std::max (0, numAmostras - 1);
    for (const auto& e : notas)
    {
        const int amostra = juce::jlimit (0, ultima, int (e.amostra));
        const int canal = quibador::CANAIS_PARTES[e.parte];
        if (e.liga)
            ligar (canal, e.nota, e.velocidade, amostra, midi);
        else
            desligar (canal, e.nota, amostra, midi);
    }
}

void SaidaMidi::desligarTodas (juce::MidiBuffer& midi, int amostra)
{
    // The count lets the scan stop once no note is left sounding; the table is 0-based while
    // channels are 1-based, hence c + 1.
    for (int c = 0; c < 16 && soando > 0; ++c)
        for (int n = 0; n < 128; ++n)
            if (ligadas[c][n])
                desligar (c + 1, n, amostra, midi);
}

void SaidaMidi::ligar (int canal, int nota, int velocidade, int amostra, juce::MidiBuffer& midi)
{
    // An on for a note already sounding ends it first, so each table entry adds at most one to the
    // count.
    desligar (canal, nota, amostra, midi);
    // The velocity is kept at 1 or above, because a note-on with velocity 0 is read as a note-off.
    const uint8_t bytes[3] = { uint8_t (0x90 | (canal - 1)), uint8_t (nota & 0x7f), uint8_t (juce::jlimit (1, 127, velocidade)) };
    midi.addEvent (bytes, 3, amostra);
    ligadas[canal - 1][nota & 0x7f] = true;
    ++soando;
}

void SaidaMidi::desligar (int canal, int nota, int amostra, juce::MidiBuffer& midi)
{
    auto& ligadaAgora = ligadas[canal - 1][nota & 0x7f];
    if (! ligadaAgora)
        return;
    // A note-off with the release velocity of a plain key.
    const uint8_t bytes[3] = { uint8_t (0x80 | (canal - 1)), uint8_t (nota & 0x7f), 64 };
    midi.addEvent (bytes, 3, amostra);
    ligadaAgora = false;
    --soando;
}
