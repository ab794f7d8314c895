// Edits that no host parameter carries tell the host its project changed (so that it asks to save), and
// the saved state keeps them; what the host itself does, and playing, tell it nothing.
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"

#include <functional>

namespace
{
// Counts the processor's notices that its state changed outside the parameters, as a host wrapper sees them.
struct Ouvinte : juce::AudioProcessorListener
{
    int avisos = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { avisos += d.nonParameterStateChanged ? 1 : 0; }
};

juce::MemoryBlock salvar (QuibadorProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}
} // namespace

class HostNotice : public PluginFixture
{
protected:
    std::unique_ptr<QuibadorEditor> editor = std::make_unique<QuibadorEditor> (processador);
    Ouvinte ouvinte;

    void SetUp() override
    {
        editor->avancar (1.0 / 30.0);
        processador.addListener (&ouvinte);
    }
    void TearDown() override { processador.removeListener (&ouvinte); }
};

TEST_F (HostNotice, EveryEditInsideThePluginMarksTheProjectAndIsSaved)
{
    struct Caso
    {
        const char* nome;
        std::function<void (QuibadorEditor&)> editar;
    };
    const Caso casos[] = {
        { "program chosen in the editor", [] (QuibadorEditor& e) { e.seletorProgramas().aoMudar (4); } },
        { "melody step clicked", [] (QuibadorEditor& e) {
             auto& p = e.editorPassos();
             const juce::Point<float> em { 52.0f * 5 + 20.0f, 40.0f };
             p.mouseDown (rato (p, em, em));
             p.mouseUp (rato (p, em, em));
         } },
        { "DECRETO", [] (QuibadorEditor& e) { e.decretar(); } },
        { "PUXAR FAIXA", [] (QuibadorEditor& e) { e.puxarFaixa(); } },
        { "recording switch", [] (QuibadorEditor& e) { e.alternarGravar(); } },
        { "live MIDI out switch", [] (QuibadorEditor& e) { e.escolherMenuMidi (QuibadorEditor::MENU_AO_VIVO); } },
    };
    for (const auto& caso : casos)
    {
        processador.setCurrentProgram (7); // a program whose track differs from the default one
        const auto antes = salvar (processador);
        ouvinte.avisos = 0;
        caso.editar (*editor);
        EXPECT_EQ (ouvinte.avisos, 1) << caso.nome;
        const auto depois = salvar (processador);
        EXPECT_NE (depois, antes) << caso.nome << ": the edit is in the saved state";

        QuibadorProcessor recarregado;
        recarregado.setStateInformation (depois.getData(), int (depois.getSize()));
        EXPECT_EQ (salvar (recarregado), depois) << caso.nome << ": a reload keeps it";
    }
}

TEST_F (HostNotice, ARecordedTakeReachesTheHostFromTheMessageThread)
{
    host.tocando = true;
    bloco();
    bloco (BLOCO, notaOn (64, 100)); // recording is on: the note is written into the melody
    EXPECT_EQ (processador.contGravado.load(), 1);
    EXPECT_EQ (ouvinte.avisos, 0) << "nothing reaches the host from the audio thread";
    processador.avisarHost(); // what the processor's timer does on the message thread
    EXPECT_EQ (ouvinte.avisos, 1);
    processador.avisarHost();
    EXPECT_EQ (ouvinte.avisos, 1) << "once per edit";
}

TEST_F (HostNotice, TheHostsOwnActionsAndPlayingTellItNothing)
{
    processador.definirGravar (false);
    ouvinte.avisos = 0;
    const auto estado = salvar (processador);
    processador.setStateInformation (estado.getData(), int (estado.getSize())); // a host restoring its project
    processador.setCurrentProgram (3);                                          // a host's program change
    host.tocando = true;
    for (int i = 0; i < 200; ++i)
        bloco (BLOCO, i == 50 ? notaOn (64) : juce::MidiBuffer {}); // a note played without recording
    processador.avisarHost();
    EXPECT_EQ (ouvinte.avisos, 0);
}
