/*
 * Drives the editor the way a player would and checks the processor's undo history against
 * snapshots taken with fotografar. The fixture points XDG_DATA_HOME at a temporary directory and
 * saves two programs of the player's into it. It then restores a fresh processor's state, so every
 * test starts from default values. Helper methods turn clicks, drags, wheel turns and whole
 * recording takes into single actions. The tests then check four things: one history step per
 * action, exact restoration on undo and redo, which host-driven changes are left out, and how many
 * steps are kept.
 */
#include "PluginFixture.h"

#include "editor/MenuGroove.h"
#include "editor/QuibadorEditor.h"
#include "processor/ProgramasDoUsuario.h"

#include <cstdlib>
#include <functional>

using namespace quibador;

namespace
{
// A press and a release at the same point, with no drag in between.
void clicar (juce::Component& c, juce::Point<float> p)
{
    c.mouseDown (rato (c, p, p));
    c.mouseUp (rato (c, p, p));
}

// The press point de is passed with the drag and the release as well as the current point.
void arrastar (juce::Component& c, juce::Point<float> de, juce::Point<float> ate)
{
    c.mouseDown (rato (c, de, de));
    c.mouseDrag (rato (c, ate, de));
    c.mouseUp (rato (c, ate, de));
}
} // namespace

// Each test gets its own editor over the fixture's processor and a private data directory that
// TearDown removes with everything in it.
class History : public PluginFixture
{
protected:
    // Only used as a path: SetUp creates a directory at it.
    juce::File xdg = juce::File::createTempFile ("quibador-xdg");
    std::unique_ptr<QuibadorEditor> editor;

    void SetUp() override
    {
        xdg.createDirectory();
        // Set before the editor exists and before anything is saved, so saved programs go under
        // the temporary directory.
        setenv ("XDG_DATA_HOME", xdg.getFullPathName().toRawUTF8(), 1);
        editor = std::make_unique<QuibadorEditor> (processador);
        // Two programs of the player's to load.
        processador.setCurrentProgram (9);
        processador.puxarFaixa();
        ASSERT_TRUE (editor->salvarPrograma ("Nove"));
        processador.setCurrentProgram (11);
        processador.puxarFaixa();
        ASSERT_TRUE (editor->salvarPrograma ("Onze"));
        juce::MemoryBlock padrao;
        QuibadorProcessor().getStateInformation (padrao);
        // A host-style restore of a default processor's state; as the last test shows, such a
        // restore also clears the history, so the two saves and the program changes above leave no
        // steps behind.
        processador.setStateInformation (padrao.getData(), int (padrao.getSize()));
    }
    void TearDown() override
    {
        // The editor goes first, while the data directory it may use still exists.
        editor.reset();
        unsetenv ("XDG_DATA_HOME");
        xdg.deleteRecursively();
    }

    Historico& historico() { return processador.historico; }
    // Snapshots are compared whole with == and !=, so any field the history misses shows up as a
    // failure.
    Instantaneo agora() { return historico().fotografar(); }

    // The editor's actions, each as the player does it.
    void girarKnob (int i, double valor)
    {
        auto& k = editor->knob (i);
        // One drag gesture with three value changes, such as 0.8123, then 0.8123 × 0.5 + 0.25 =
        // 0.65615, then 0.8123 again; the tests expect exactly one step for it, so the changes
        // inside a gesture must merge.
        k.onDragStart();
        k.setValue (valor, juce::sendNotificationSync);
        k.setValue (valor * 0.5 + 0.25, juce::sendNotificationSync);
        k.setValue (valor, juce::sendNotificationSync);
        k.onDragEnd();
    }
    void seletor (Navegador& n, int k) { n.aoMudar (k); }
    // Column c is clicked at x = 52c + 20; the tests use y 40 for the step itself, 90 for its
    // octave and 120 for its tie.
    void passo (int coluna, float y) { clicar (editor->editorPassos(), { 52.0f * coluna + 20.0f, y }); }
    void arrastarPasso (int coluna, float dy)
    {
        const float x = 52.0f * coluna + 20.0f;
        // Presses at y 40 and moves up by dy (down when dy is negative).
        arrastar (editor->editorPassos(), { x, 40.0f }, { x, 40.0f - dy });
    }
    void rodaPasso (int coluna, bool cima)
    {
        juce::MouseWheelDetails roda {};
        // A positive deltaY turns the step up, a negative one down.
        roda.deltaY = cima ? 0.5f : -0.5f;
        const juce::Point<float> p { 52.0f * coluna + 20.0f, 30.0f };
        editor->editorPassos().mouseWheelMove (rato (editor->editorPassos(), p, p), roda);
    }

    // One recording take: the host plays with recording on, three notes come in, the host stops; the
    // editor's clock ticks in between.
    void tomada (int nota)
    {
        // Recording must be armed before the host starts playing, so that the take is recorded as
        // one step.
        processador.gravar = true;
        host.tocando = true;
        bloco();
        editor->avancar (1.0 / 30.0);
        for (int k = 0; k < 3; ++k)
        {
            bloco (BLOCO, notaOn (nota + 2 * k, 10));
            bloco (BLOCO, notaOff (nota + 2 * k, 10));
            for (int i = 0; i < 20; ++i)
                bloco();
            editor->avancar (1.0 / 30.0);
        }
        host.tocando = false;
        bloco();
        editor->avancar (1.0 / 30.0);
    }
};

// Each kind of action undone alone gives back exactly what was there before it, and only that; redone it
// gives back what it made.
TEST_F (History, EachKindUndoneAloneRestoresItsPreviousValue)
{
    struct Caso
    {
        const char* nome;
        std::function<void()> acao;
    };
    const Caso casos[] = {
        { "knob", [&] { girarKnob (P_ECO, 0.8123); } },
        { "knob by the wheel", [&] {
             juce::MouseWheelDetails roda {};
             roda.deltaY = 0.5f;
             auto& k = editor->knob (P_BRILHO);
             // A wheel turn comes with no button down.
             const juce::Point<float> p { 20.0f, 20.0f };
             const auto agora = juce::Time::getCurrentTime();
             k.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(),
                                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &k, &k, agora, p, agora, 0, false),
                               roda);
         } },
        { "scale selector", [&] { seletor (editor->seletorEscala(), 4); } },
        { "magnet selector", [&] { seletor (editor->seletorIma(), 2); } },
        { "key keyboard", [&] { editor->tecladoTom().aoMudar (3); } },
        { "step click", [&] { passo (4, 40.0f); } },
        { "step drag", [&] { arrastarPasso (6, 40.0f); } },
        { "step wheel", [&] { rodaPasso (0, true); } },
        { "step octave", [&] { passo (2, 90.0f); } },
        { "step tie", [&] { passo (3, 120.0f); } },
        { "decree", [&] { editor->decretar(); } },
        { "pull", [&] { editor->puxarFaixa(); } },
        { "factory program", [&] { seletor (editor->seletorProgramas(), 8); } },
        { "program of the player's", [&] { ASSERT_TRUE (editor->carregarProgramaDoUsuario (1)); } },
        { "recording take", [&] { tomada (62); } },
        { "groove's swing", [&] { editor->escolherMenuMidi (QuibadorEditor::MENU_GROOVE + 12); } },
        { "groove's feel", [&] { editor->escolherMenuMidi (QuibadorEditor::MENU_GROOVE + 34); } },
        { "left hand switch", [&] { editor->escolherMenuMidi (QuibadorEditor::MENU_MAO); } },
        { "own progression's card", [&] { editor->mudarCartao (1, 2); } },
    };
    // A program of its own first, so that the pull and the program loads change something.
    processador.setCurrentProgram (6);
    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.nome);
        const auto antes = agora();
        // Counted before the action so that exactly one new step can be required.
        const int passos = historico().numPassos();
        c.acao();
        const auto depois = agora();
        // An action that changes nothing would make the undo and redo checks below pass trivially.
        ASSERT_TRUE (antes != depois) << "the action changed nothing";
        ASSERT_EQ (historico().numPassos(), passos + 1) << "one step per action";
        EXPECT_TRUE (editor->desfazer());
        EXPECT_TRUE (agora() == antes);
        EXPECT_TRUE (editor->refazer());
        EXPECT_TRUE (agora() == depois);
    }
    EXPECT_TRUE (juce::String (editor->terminalAtual().registro.back().texto).startsWith ("> REFEITO: ")) << editor->terminalAtual().registro.back().texto;
}

// 500 actions of every kind drawn at random: undone all, the state is the first; redone all, the last.
TEST_F (History, FiveHundredRandomActionsUndoneAndRedone)
{
    // A fixed seed, so every run draws the same 500 actions.
    juce::Random sorteio (24600);
    const auto primeiro = agora();
    int registrados = 0;
    for (int n = 0; n < 500; ++n)
    {
        const auto antes = agora();
        // Values run from 0 to 14; 11 has no case of its own and takes the default, a click on a
        // step's tie.
        switch (sorteio.nextInt (15))
        {
            case 0: girarKnob (sorteio.nextInt (NUM_SOM), sorteio.nextDouble()); break;
            case 1: seletor (editor->seletorEscala(), sorteio.nextInt (NUM_ESCALAS)); break;
            case 2: seletor (editor->seletorIma(), sorteio.nextInt (NUM_IMAS)); break;
            case 3: editor->tecladoTom().aoMudar (sorteio.nextInt (12)); break;
            case 4: passo (sorteio.nextInt (16), sorteio.nextBool() ? 40.0f : 90.0f); break;
            case 5: arrastarPasso (sorteio.nextInt (16), float (sorteio.nextInt (160) - 80)); break;
            case 6: rodaPasso (sorteio.nextInt (16), sorteio.nextBool()); break;
            case 7: editor->decretar(); break;
            case 8: editor->puxarFaixa(); break;
            case 9: seletor (editor->seletorProgramas(), sorteio.nextInt (NUM_PROGRAMAS)); break;
            case 10: editor->carregarProgramaDoUsuario (sorteio.nextInt (2)); break;
            case 12: editor->escolherMenuMidi (QuibadorEditor::MENU_GROOVE + sorteio.nextInt (MenuGroove::ITENS)); break;
            case 13: editor->mudarCartao (sorteio.nextInt (4), sorteio.nextInt (7) - 3); break;
            case 14: editor->escolherMenuMidi (sorteio.nextBool() ? QuibadorEditor::MENU_MAO : QuibadorEditor::MENU_SEGURAR); break;
            default: passo (sorteio.nextInt (16), 120.0f); break;
        }
        // Only actions that changed the snapshot count, and the step count must equal this, so an
        // action that changes nothing must add no step.
        registrados += agora() != antes ? 1 : 0;
    }
    const auto ultimo = agora();
    // At least 400 of the 500 must change something, or the test says too little.
    ASSERT_GE (registrados, 400);
    EXPECT_EQ (historico().numPassos(), registrados);

    int desfeitos = 0;
    while (editor->desfazer())
        ++desfeitos;
    EXPECT_EQ (desfeitos, registrados);
    EXPECT_TRUE (agora() == primeiro);
    // Undoing with nothing left is reported in the editor's terminal.
    EXPECT_EQ (editor->terminalAtual().registro.back().texto, "> NADA A DESFAZER");

    int refeitos = 0;
    while (editor->refazer())
        ++refeitos;
    EXPECT_EQ (refeitos, registrados);
    EXPECT_TRUE (agora() == ultimo);
}

// The keys, the menu entries, and what the history leaves alone.
TEST_F (History, KeysMenusHostRestoreAndWhatIsNotRecorded)
{
    const auto antes = agora();
    editor->decretar();
    const auto decretado = agora();
    const juce::KeyPress z ('z', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress shiftZ ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress y ('y', juce::ModifierKeys::commandModifier, 0);
    // Command+Z undoes, Command+Shift+Z and Command+Y redo, and a bare z is left for other
    // handlers.
    EXPECT_TRUE (editor->keyPressed (z));
    EXPECT_TRUE (agora() == antes);
    EXPECT_TRUE (editor->keyPressed (shiftZ));
    EXPECT_TRUE (agora() == decretado);
    EXPECT_TRUE (editor->keyPressed (z));
    EXPECT_TRUE (editor->keyPressed (y));
    EXPECT_TRUE (agora() == decretado);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', 0, 0)));

    // The menus name the steps; choosing the entry undoes.
    bool achou = false;
    const auto menu = editor->menuProgramas();
    for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
        achou = achou || i.getItem().text == "DESFAZER: DECRETO";
    EXPECT_TRUE (achou);
    // The undo entry works from the MIDI menu and redo from the programs menu, so the ids are
    // shared by both.
    editor->escolherMenuMidi (QuibadorEditor::MENU_DESFAZER);
    EXPECT_TRUE (agora() == antes);
    editor->escolherMenuProgramas (QuibadorEditor::MENU_REFAZER);
    EXPECT_TRUE (agora() == decretado);

    // What the host does is not the player's action: automation is not recorded, and an undo leaves it.
    girarKnob (P_DRIVE, 0.9);
    // Set from code as a host would: it records no step, and the undo below must leave it at 0.11
    // while taking the drive knob back to its decreed value.
    processador.definirParametro (P_PAD, 0.11f);
    const int passos = historico().numPassos();
    editor->desfazer();
    EXPECT_EQ (processador.valores[P_PAD]->load(), 0.11f);
    EXPECT_EQ (processador.valores[P_DRIVE]->load(), decretado.valores[P_DRIVE]);
    EXPECT_EQ (historico().numPassos(), passos - 1);

    // A take leaves the knobs moved by the host during it alone.
    tomada (64);
    // The take is the step last recorded, under the name shown.
    EXPECT_TRUE (historico().podeDesfazer());
    EXPECT_EQ (historico().nomeDesfazer(), juce::String::fromUTF8 (u8"GRAVAÇÃO"));

    // A restore of the state by the host clears the history.
    juce::MemoryBlock estado;
    processador.getStateInformation (estado);
    processador.setStateInformation (estado.getData(), int (estado.getSize()));
    EXPECT_FALSE (historico().podeDesfazer());
    EXPECT_FALSE (historico().podeRefazer());
    EXPECT_FALSE (editor->desfazer());
}

// At least 100 steps are kept (the history keeps a thousand).
TEST_F (History, KeepsAThousandSteps)
{
    // Every turn alternates between 0.6 and 0.3 and so changes the snapshot; after 1100 of them
    // the count stops at the history's capacity.
    for (int n = 0; n < 1100; ++n)
        girarKnob (P_VOLUME, (n % 2) != 0 ? 0.3 : 0.6);
    EXPECT_EQ (historico().numPassos(), Historico::PASSOS_GUARDADOS);
}
