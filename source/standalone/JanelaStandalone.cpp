/*
 * Builds the Standalone's window. A content component stacks the transport strip above the
 * processor's editor, listens for the editor's resizes so it can size itself to fit, and hands the
 * editor back to the processor when it is torn down. The close button asks the application to
 * quit, and the space bar toggles playback.
 */
#include "JanelaStandalone.h"

class JanelaStandalone::Conteudo : public juce::Component, private juce::ComponentListener
{
public:
    // Members initialise in declaration order: the strip first, then the processor, then its
    // editor. createEditorIfNeeded may return null, so every later use checks for it.
    explicit Conteudo (Reprodutor& reprodutor)
        : barra (reprodutor), processador (reprodutor.processador()),
          editor (processador.createEditorIfNeeded())
    {
        addAndMakeVisible (barra);
        if (editor != nullptr)
        {
            addAndMakeVisible (*editor);
            editor->addComponentListener (this);
            // Called once by hand so that the content takes the editor's starting size plus the
            // strip's height before the window sizes itself around it.
            componentMovedOrResized (*editor, false, true);
        }
    }

    ~Conteudo() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            // The listener is removed and the processor is told its editor is going away before
            // the unique_ptr deletes it.
            processador.editorBeingDeleted (editor.get());
            editor = nullptr;
        }
    }

    void resized() override
    {
        barra.setBounds (getLocalBounds().removeFromTop (BarraTransporte::ALTURA));
        // The editor keeps its own size; only its corner is placed, just below the strip.
        if (editor != nullptr)
            editor->setTopLeftPosition (0, BarraTransporte::ALTURA);
    }

private:
    // The editor resized itself (its corner resizer): the strip and the window follow.
    void componentMovedOrResized (juce::Component&, bool, bool redimensionado) override
    {
        // A move alone changes nothing here. For example, an 800×600 editor gives 800×644 content.
        if (redimensionado && editor != nullptr)
            setSize (editor->getWidth(), editor->getHeight() + BarraTransporte::ALTURA);
    }

    BarraTransporte barra;
    juce::AudioProcessor& processador;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

JanelaStandalone::JanelaStandalone (Reprodutor& r)
    : juce::DocumentWindow ("Quibador 24600", juce::Colours::black,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      reprodutor (r)
{
    setUsingNativeTitleBar (true);
    // The true flag makes the window follow the content's size, which in turn follows the editor's
    // size.
    setContentOwned (new Conteudo (reprodutor), true);
    setResizable (false, false);
    centreWithSize (getWidth(), getHeight());
    setWantsKeyboardFocus (true);
}

// Deletes the content, and with it the editor, while the window is still whole.
JanelaStandalone::~JanelaStandalone() { clearContentComponent(); }

void JanelaStandalone::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

bool JanelaStandalone::keyPressed (const juce::KeyPress& tecla)
{
    if (tecla == juce::KeyPress::spaceKey)
    {
        reprodutor.alternar();
        return true;
    }
    // Any other key gets DocumentWindow's usual handling.
    return juce::DocumentWindow::keyPressed (tecla);
}
