#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"

namespace
{
juce::String u (const char* t) { return juce::String::fromUTF8 (t); }

juce::MouseEvent direito (juce::Component& c, juce::Point<float> p)
{
    const auto agora = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                             juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, agora, p, agora, 1, false);
}
} // namespace

class MidiEditor : public PluginFixture
{
protected:
    std::unique_ptr<QuibadorEditor> editor = std::make_unique<QuibadorEditor> (processador);
    juce::TemporaryFile pasta { "quibador-midi-editor" };

    void SetUp() override { ASSERT_TRUE (pasta.getFile().createDirectory()); }
    void TearDown() override { pasta.getFile().deleteRecursively(); }

    juce::String ultima() const { return editor->terminalAtual().registro.back().texto; }
};

// The menu: the two exports and the live switch, ticked exactly while the processor sends MIDI; choosing
// the switch flips it and the terminal says so.
TEST_F (MidiEditor, TheMenuOffersTheLoopTheSongTheLiveSwitchAndTheGroove)
{
    const auto itens = [&] {
        std::vector<std::tuple<int, juce::String, bool>> r;
        const auto menu = editor->menuMidi();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                r.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isTicked });
        return r;
    };
    const auto esperados = [] (bool aoVivo) {
        return std::vector<std::tuple<int, juce::String, bool>> {
            { QuibadorEditor::MENU_LOOP, "EXPORTAR MIDI: LOOP (4 COMPASSOS)", false },
            { QuibadorEditor::MENU_FAIXA, "EXPORTAR MIDI: FAIXA (32 COMPASSOS)", false },
            { QuibadorEditor::MENU_AO_VIVO, u (u8"SAÍDA MIDI AO VIVO"), aoVivo },
            { QuibadorEditor::MENU_MAO, u (u8"MÃO ESQUERDA"), false },
            { QuibadorEditor::MENU_DIVISAO, u (u8"DIVISÃO: PRÓXIMA TECLA"), false },
            { QuibadorEditor::MENU_SEGURAR, u (u8"SEGURAR SÓ ENQUANTO TOCA"), false },
            { QuibadorEditor::MENU_FABRICA, u (u8"PRÓPRIA: VOLTAR À PROGRESSÃO DE FÁBRICA"), false },
            { 0, "GROOVE", false }, // its submenu
            // undo and redo, with nothing to undo or redo yet
            { QuibadorEditor::MENU_DESFAZER, "DESFAZER", false },
            { QuibadorEditor::MENU_REFAZER, "REFAZER", false },
        };
    };
    EXPECT_FALSE (processador.saidaMidi());
    EXPECT_EQ (itens(), esperados (false));

    editor->escolherMenuMidi (QuibadorEditor::MENU_AO_VIVO);
    EXPECT_TRUE (processador.saidaMidi());
    EXPECT_EQ (itens(), esperados (true));
    EXPECT_EQ (ultima(), u (u8"> SAÍDA MIDI AO VIVO: CADA PARTE NO SEU CANAL"));

    // Switched on elsewhere (a restored state) the tick follows the processor.
    processador.definirSaidaMidi (false);
    EXPECT_EQ (itens(), esperados (false));
    processador.definirSaidaMidi (true);
    editor->escolherMenuMidi (QuibadorEditor::MENU_AO_VIVO);
    EXPECT_FALSE (processador.saidaMidi());
    EXPECT_EQ (ultima(), u (u8"> SAÍDA MIDI AO VIVO DESLIGADA"));

    // Anything else is no item: nothing changes.
    const auto antes = ultima();
    editor->escolherMenuMidi (0);
    editor->escolherMenuMidi (99);
    EXPECT_EQ (ultima(), antes);
    EXPECT_FALSE (processador.saidaMidi());
}

// Where the right-click opens the menu (the harmony and melody panels) and where a drag takes the loop
// (the chord display), on the design canvas.
TEST_F (MidiEditor, WhereTheMenuAndTheDragAre)
{
    struct Caso
    {
        float x, y;
        bool menu, arrasta;
    };
    const Caso casos[] = {
        { 20, 345, true, false },  // harmony panel, top left
        { 630, 500, true, false }, // harmony panel, bottom right
        { 100, 450, true, true },  // the chord display
        { 439, 495, true, true },
        { 500, 600, true, false },  // a melody step
        { 1000, 560, true, false }, // "DECRETO"
        { 700, 400, false, false }, // the terminal
        { 100, 760, false, false }, // the mixer
        { 600, 150, false, false }, // the television
        { 640, 400, false, false }, // between the harmony and terminal panels
    };
    for (const auto& c : casos)
    {
        EXPECT_EQ (QuibadorEditor::noPainelMidi ({ c.x, c.y }), c.menu) << c.x << ", " << c.y;
        EXPECT_EQ (QuibadorEditor::naTelaDeAcordes ({ c.x, c.y }), c.arrasta) << c.x << ", " << c.y;
    }
}

// The right button belongs to the menu: it changes no step, key, selector or button.
TEST_F (MidiEditor, ARightClickChangesNoControl)
{
    quibador::Step antes[quibador::NUM_PASSOS], depois[quibador::NUM_PASSOS];
    processador.copiarPassos (antes);
    auto& passos = editor->editorPassos();
    for (const float y : { 40.0f, 90.0f, 120.0f })
    {
        passos.mouseDown (direito (passos, { 30.0f, y }));
        passos.mouseUp (direito (passos, { 30.0f, y }));
    }
    processador.copiarPassos (depois);
    for (int i = 0; i < quibador::NUM_PASSOS; ++i)
        EXPECT_EQ (std::memcmp (&antes[i], &depois[i], sizeof (quibador::Step)), 0) << i;

    const float tom = processador.valores[quibador::P_KEY]->load();
    auto& teclado = editor->tecladoTom();
    teclado.mouseDown (direito (teclado, { 60.0f, 45.0f }));
    EXPECT_EQ (processador.valores[quibador::P_KEY]->load(), tom);

    const bool gravar = processador.gravar;
    editor->botaoGravar().mouseDown (direito (editor->botaoGravar(), { 10.0f, 10.0f }));
    EXPECT_EQ (processador.gravar.load(), gravar);

    const int linhas = int (editor->terminalAtual().registro.size());
    const auto ultimaAntes = ultima();
    auto& escala = editor->seletorEscala();
    escala.mouseDown (direito (escala, { 2.0f, 10.0f }));
    EXPECT_EQ (int (editor->terminalAtual().registro.size()), linhas);
    EXPECT_EQ (ultima(), ultimaAntes);
}

// The export writes the file (read back by the framework's own reader) and the terminal says what.
TEST_F (MidiEditor, ExportWritesTheFileAndLogsIt)
{
    struct Caso
    {
        bool faixa;
        const char* nome;
        int compassos;
        const char* linha;
    };
    const Caso casos[] = {
        { false, "riff.mid", 4, "> MIDI EXPORTADO: LOOP (4 COMPASSOS) -> RIFF.MID" },
        { true, u8"canção.mid", 32, u8"> MIDI EXPORTADO: FAIXA (32 COMPASSOS) -> CANÇÃO.MID" },
    };
    for (const auto& c : casos)
    {
        const auto arquivo = pasta.getFile().getChildFile (u (c.nome));
        ASSERT_TRUE (editor->exportarMidi (c.faixa, arquivo));
        EXPECT_EQ (ultima(), u (c.linha));

        juce::FileInputStream entrada (arquivo);
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (entrada, false));
        ASSERT_EQ (midi.getNumTracks(), 6);
        int acordes = 0, notas = 0;
        for (const auto* e : *midi.getTrack (0))
            acordes += e->message.isTextMetaEvent() && e->message.getMetaEventType() == 1;
        for (int t = 1; t < 6; ++t)
            for (const auto* e : *midi.getTrack (t))
                notas += e->message.isNoteOn();
        EXPECT_EQ (acordes, c.compassos);
        EXPECT_GT (notas, 20 * c.compassos);
    }

    // The drag's file: the loop, in a folder of its own in the temporary folder.
    const auto arrastado = editor->arquivoParaArrastar();
    EXPECT_TRUE (arrastado.existsAsFile());
    EXPECT_TRUE (arrastado.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
    EXPECT_EQ (ultima(), "> MIDI EXPORTADO: LOOP (4 COMPASSOS) -> QUIBADOR-LOOP.MID");
}

TEST_F (MidiEditor, AnUnwritablePlaceIsSaidAndLeavesNothing)
{
    const auto arquivo = pasta.getFile().getChildFile ("sem/pasta/riff.mid");
    EXPECT_FALSE (editor->exportarMidi (false, arquivo));
    EXPECT_EQ (ultima(), u (u8"> MIDI NÃO GRAVADO: RIFF.MID"));
    EXPECT_TRUE (pasta.getFile().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
}

// The file takes the host's tempo as the plug-in last saw it (120 before the host played, and a tempo out of
// reason kept within 1..1000).
TEST_F (MidiEditor, ExportAtTheHostsTempo)
{
    struct Caso
    {
        float bpm;
        double microssegundos;
    };
    const Caso casos[] = { { 173.0f, 346821.0 }, { 61.0f, 983607.0 }, { std::nanf (""), 500000.0 }, { 0.0f, 500000.0 }, { 1.0e9f, 60000.0 } };
    for (const auto& c : casos)
    {
        processador.bpm = c.bpm;
        const auto arquivo = pasta.getFile().getChildFile ("t.mid");
        ASSERT_TRUE (editor->exportarMidi (false, arquivo));
        juce::FileInputStream entrada (arquivo);
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (entrada, false));
        double tempo = 0.0;
        for (const auto* e : *midi.getTrack (0))
            if (e->message.isTempoMetaEvent())
                tempo = e->message.getTempoSecondsPerQuarterNote() * 1.0e6;
        EXPECT_NEAR (tempo, c.microssegundos, 0.5) << c.bpm;
    }
}

// The left hand's entries switch the processor and say so; the chord cards edit one's own progression
// (shown as "PRÓPRIA" where the progression's name is), and the factory entry takes it back.
TEST_F (MidiEditor, LeftHandEntriesAndEditableChordCards)
{
    const auto marcado = [&] (int id) {
        const auto menu = editor->menuMidi();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isTicked;
        return false;
    };
    editor->escolherMenuMidi (QuibadorEditor::MENU_MAO);
    EXPECT_TRUE (processador.maoEsquerda.load());
    EXPECT_TRUE (marcado (QuibadorEditor::MENU_MAO));
    EXPECT_EQ (ultima(), u (u8"> MÃO ESQUERDA: ACORDES ABAIXO DE C3 MANDAM NA BANDA"));
    editor->escolherMenuMidi (QuibadorEditor::MENU_DIVISAO);
    EXPECT_TRUE (processador.pedirDivisao.load());
    editor->escolherMenuMidi (QuibadorEditor::MENU_SEGURAR);
    EXPECT_TRUE (processador.segurarSoEnquanto.load());
    EXPECT_TRUE (marcado (QuibadorEditor::MENU_SEGURAR));
    editor->escolherMenuMidi (QuibadorEditor::MENU_MAO);
    EXPECT_FALSE (processador.maoEsquerda.load());
    EXPECT_EQ (ultima(), u (u8"> MÃO ESQUERDA DESLIGADA: A PROGRESSÃO MANDA"));

    // The cards: where each lies on the design canvas, and a turn of the wheel (one degree) on the second.
    EXPECT_EQ (QuibadorEditor::cartaoNoCanvas ({ 30.0f, 450.0f }), 0);
    EXPECT_EQ (QuibadorEditor::cartaoNoCanvas ({ 140.0f, 450.0f }), 1);
    EXPECT_EQ (QuibadorEditor::cartaoNoCanvas ({ 435.0f, 450.0f }), 3);
    EXPECT_EQ (QuibadorEditor::cartaoNoCanvas ({ 126.0f, 450.0f }), -1); // between two cards
    EXPECT_EQ (QuibadorEditor::cartaoNoCanvas ({ 300.0f, 300.0f }), -1);
    editor->mudarCartao (1, 1);
    EXPECT_TRUE (processador.propria.load());
    EXPECT_EQ (processador.grausProprios[1].load(), 6);
    EXPECT_EQ (ultima(), u (u8"> PRÓPRIA: Am G C G"));
    editor->mudarCartao (3, -8); // wraps in the scale's seven
    EXPECT_EQ (processador.grausProprios[3].load(), 5);
    EXPECT_TRUE (editor->cenaAtual().propria);
    // The selector shows it by name instead of the factory progression's.
    auto& seletor = editor->seletorProgressao();
    const auto comPropria = pintar (seletor);
    ASSERT_TRUE (seletor.rotuloProprio);
    EXPECT_EQ (seletor.rotuloProprio(), u (u8"PRÓPRIA"));
    const auto ativo = [&] (int id) {
        const auto menu = editor->menuMidi();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;
        return false;
    };
    EXPECT_TRUE (ativo (QuibadorEditor::MENU_FABRICA)) << "offered while one's own progression plays";

    editor->escolherMenuMidi (QuibadorEditor::MENU_FABRICA);
    EXPECT_FALSE (processador.propria.load());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (processador.grausProprios[i].load(), quibador::PROGRESSOES[0].graus[i]);
    EXPECT_EQ (ultima(), u (u8"> PROGRESSÃO DE FÁBRICA: NEON NOIR"));
    EXPECT_FALSE (ativo (QuibadorEditor::MENU_FABRICA));
    editor->lerCena();
    EXPECT_TRUE (seletor.rotuloProprio().isEmpty());
    EXPECT_FALSE (iguais (pintar (seletor), comPropria));

    // Choosing a progression on the selector, even the one already selected, leaves one's own.
    editor->mudarCartao (0, 2);
    ASSERT_TRUE (processador.propria.load());
    seletor.aoMudar (0);
    EXPECT_FALSE (processador.propria.load());
}
