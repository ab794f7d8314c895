// The editor in a real window on a virtual display (the script starts one): it paints while it can be
// seen, also partly covered, and paints nothing while another client's window covers it whole, or while it
// is hidden; it paints again once uncovered. Its clock runs on throughout.
#include "editor/QuibadorEditor.h"
#include "processor/Entradas.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#undef KeyPress // X's event number; the framework's class is meant here

#include <atomic>
#include <cstdlib>

namespace juce
{
// The framework's own step of its message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
int semErroX (Display*, XErrorEvent*) { return 0; }

void rodar (int ms)
{
    const auto fim = juce::Time::getMillisecondCounter() + juce::uint32 (ms);
    while (juce::Time::getMillisecondCounter() < fim)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

class EditorContado : public QuibadorEditor
{
public:
    using QuibadorEditor::QuibadorEditor;
    void paint (juce::Graphics& g) override
    {
        ++quadros;
        QuibadorEditor::paint (g);
    }
    std::atomic<int> quadros { 0 };
};

// Another client: a plain window of its own connection over part of the screen.
struct OutraJanela
{
    OutraJanela()
    {
        display = XOpenDisplay (nullptr);
        if (display != nullptr)
            janela = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 100, 100, 0, 0, 0);
    }
    ~OutraJanela()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    void mostrar (int x, int y, int w, int h)
    {
        XMoveResizeWindow (display, janela, x, y, unsigned (w), unsigned (h));
        XMapRaised (display, janela);
        XSync (display, False);
    }
    void esconder()
    {
        XUnmapWindow (display, janela);
        XSync (display, False);
    }
    Display* display = nullptr;
    Window janela = 0;
};

struct Janela : testing::Test
{
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under a virtual display";
        quibadorSemAbertura (&processador);
        editor = std::make_unique<EditorContado> (processador);
        editor->usarOpenGl (false);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        rodar (1000); // the window appears
    }
    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
    }
    // Frames painted over `ms`, after `assentar` ms for the change to arrive.
    int quadrosEm (int ms, int assentar = 500)
    {
        rodar (assentar);
        editor->quadros = 0;
        rodar (ms);
        return editor->quadros.load();
    }

    QuibadorProcessor processador;
    std::unique_ptr<EditorContado> editor;
};
} // namespace

TEST_F (Janela, CoveredWholeByAnotherWindowPaintsNothingAndResumesWhenUncovered)
{
    ASSERT_TRUE (editor->isShowing());
    EXPECT_GE (quadrosEm (1000), 5) << "an editor in plain view paints";

    OutraJanela outra;
    ASSERT_NE (outra.display, nullptr);
    const auto b = editor->getScreenBounds();

    struct Caso
    {
        const char* nome;
        juce::Rectangle<int> cobre;
        bool pinta;
    };
    const Caso casos[] = {
        { "covered whole", b.expanded (20), false },
        { "a corner covered", { b.getX(), b.getY(), 200, 150 }, true },
        { "all but a strip covered", b.withTrimmedBottom (30), true },
        { "exactly covered", b, false },
    };
    for (const auto& caso : casos)
    {
        outra.mostrar (caso.cobre.getX(), caso.cobre.getY(), caso.cobre.getWidth(), caso.cobre.getHeight());
        const double relogio = editor->cenaAtual().agora;
        const int quadros = quadrosEm (1000);
        if (caso.pinta)
            EXPECT_GE (quadros, 5) << caso.nome;
        else
            EXPECT_EQ (quadros, 0) << caso.nome;
        EXPECT_GT (editor->cenaAtual().agora, relogio + 0.5) << caso.nome << ": the clock runs on";

        outra.esconder();
        EXPECT_GE (quadrosEm (1000), 5) << caso.nome << ", then uncovered";
    }
}

TEST_F (Janela, HiddenPaintsNothing)
{
    editor->setVisible (false);
    EXPECT_EQ (quadrosEm (1000), 0);
    editor->setVisible (true);
    EXPECT_GE (quadrosEm (1000), 5);
}

// A click on a step through the window, then Ctrl+Z and Ctrl+Y as the window receives keys: the editor
// took the keyboard focus from the click, and the keys undo and redo the step.
TEST_F (Janela, AClickGivesTheEditorTheKeysThatUndoAndRedo)
{
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const int coluna = 4;
    const auto ponto = planta::passos.getTopLeft().toFloat() + juce::Point<float> (52.0f * coluna + 20.0f, 40.0f);
    const auto antes = processador.passos[coluna].load();
    const auto agora = [] { return juce::Time::getCurrentTime().toMilliseconds(); };
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, ponto, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, 0.0f, agora());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, ponto, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, 0.0f, agora());
    rodar (200);
    const auto clicado = processador.passos[coluna].load();
    ASSERT_NE (clicado.ativo, antes.ativo) << "the click switched the step";
    EXPECT_TRUE (editor->hasKeyboardFocus (true));

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (processador.passos[coluna].load().ativo, antes.ativo);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (processador.passos[coluna].load().ativo, clicado.ativo);
}

int main (int argc, char** argv)
{
    // Outside an application object the framework leaves these to its host.
    XInitThreads();
    XSetErrorHandler (semErroX);
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
