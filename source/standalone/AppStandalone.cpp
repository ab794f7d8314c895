// The Standalone application: the command line, the settings file, the player and the window.

#include "JanelaStandalone.h"
#include "LinhaDeComando.h"
#include "Reprodutor.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>

#include <csignal>
#include <iostream>

namespace
{
// The name is also the settings file's application name and the prefix of every console message.
const char* const NOME = "Quibador 24600";

// Read by main before the framework starts, used by the application when it does.
Opcoes opcoes;

class AppStandalone : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return NOME; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // Settings live in "Quibador 24600.settings", in ~/.config on Linux and in Application
        // Support on macOS.
        juce::PropertiesFile::Options o;
        o.applicationName = NOME;
        o.filenameSuffix = ".settings";
        o.folderName = "~/.config";
        o.osxLibrarySubFolder = "Application Support";
        propriedades.setStorageParameters (o);
        auto& ajustes = *propriedades.getUserSettings();

        // A settings file that cannot be read is set aside (kept for whoever wants to look) and the
        // defaults are used; it is written anew on quitting.
        if (! ajustes.isValidFile())
        {
            const auto arquivo = ajustes.getFile();
            // The copy is kept beside the file, with ".corrompido" appended to its name.
            const auto copia = arquivo.getSiblingFile (arquivo.getFileName() + ".corrompido");
            arquivo.copyFileTo (copia);
            std::cerr << NOME << ": the settings file " << arquivo.getFullPathName()
                      << " could not be read and was ignored (copy kept in " << copia.getFullPathName() << ")\n";
            juce::AlertWindow::showMessageBoxAsync (
                juce::MessageBoxIconType::WarningIcon, "Ajustes ignorados",
                juce::String::fromUTF8 (u8"O arquivo de ajustes não pôde ser lido e foi ignorado:\n")
                    + arquivo.getFullPathName() + juce::String::fromUTF8 (u8"\nUma cópia ficou em ")
                    + copia.getFileName() + ".");
        }

        // The command-line options are applied after the player is built from the settings.
        reprodutor = std::make_unique<Reprodutor> (ajustes);
        if (opcoes.tempo)
            reprodutor->definirTempo (*opcoes.tempo);
        if (opcoes.semAbertura)
            reprodutor->processador().semAbertura = true;
        if (opcoes.seguirJack)
            reprodutor->seguirJack (true);
        if (opcoes.relogioEntra)
            reprodutor->seguirRelogioMidi (true);
        if (opcoes.relogioSai)
            reprodutor->enviarRelogioMidi (true);
        if (opcoes.link)
            reprodutor->seguirLink (true);

        // The window is created once every option has been applied, so it opens showing their
        // state.
        janela = std::make_unique<JanelaStandalone> (*reprodutor);
        janela->setVisible (true);
        janela->toFront (true);

        // Playback starts only after the window is up.
        if (opcoes.tocar)
            reprodutor->relogio().tocar (true);
    }

    void shutdown() override
    {
        // The window goes first, since it was built on the player. The player saves before it is
        // destroyed, and the settings file is flushed last.
        janela = nullptr;
        if (reprodutor != nullptr)
            reprodutor->salvar();
        reprodutor = nullptr;
        propriedades.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // If modal windows were open, they are dismissed and the quit is retried 100 ms later,
        // again until none remain. The application instance is looked up again in case it is
        // already gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

    void anotherInstanceStarted (const juce::String&) override {}

private:
    juce::ApplicationProperties propriedades;
    std::unique_ptr<Reprodutor> reprodutor;
    std::unique_ptr<JanelaStandalone> janela;
};

// An X server to open the window on.
bool haTela()
{
    // Opens and closes a connection only to test whether an X display can be reached.
    if (Display* tela = XOpenDisplay (nullptr))
    {
        XCloseDisplay (tela);
        return true;
    }
    return false;
}
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication() { return new AppStandalone(); }

int main (int argc, char* argv[])
{
    // The options are parsed before the framework starts, so errors, --help and --version work
    // without a display.
    opcoes = lerOpcoes (std::vector<std::string> (argv + 1, argv + argc));
    if (! opcoes.erro.empty())
    {
        std::cerr << NOME << ": " << opcoes.erro << " (see --help)\n";
        // Exit codes: 2 for bad options, 1 for no display, 0 after help or version.
        return 2;
    }
    if (opcoes.ajuda)
    {
        std::cout << textoAjuda();
        return 0;
    }
    if (opcoes.versao)
    {
        std::cout << NOME << " " << JucePlugin_VersionString << "\n";
        return 0;
    }
    if (! haTela())
    {
        const char* display = std::getenv ("DISPLAY");
        std::cerr << NOME << ": no display to open the window on ("
                  << (display != nullptr && *display != 0 ? std::string ("cannot connect to DISPLAY=") + display
                                                          : std::string ("DISPLAY is not set"))
                  << "); run it in a graphical session. --help and --version work without one.\n";
        return 1;
    }

    // The framework quits cleanly on SIGINT; a desktop session ends programs with SIGTERM, so that
    // becomes the same request.
    struct sigaction acao = {};
    // The handler only raises SIGINT and leaves the rest to the framework's own handling.
    acao.sa_handler = [] (int) { ::raise (SIGINT); };
    sigemptyset (&acao.sa_mask);
    sigaction (SIGTERM, &acao, nullptr);

    // Registered by hand, because main is written here rather than generated by the framework.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
