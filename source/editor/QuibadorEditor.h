#pragma once

#include "Controles.h"
#include "Visibilidade.h"
#include "composicao/Compositor.h"
#include "Acordes.h"
#include "Passos.h"
#include "TecladoTom.h"
#include "Planta.h"
#include "Terminal.h"

#include "../processor/QuibadorProcessor.h"
#include "../scenes/Abertura.h"
#include "../scenes/Cena.h"
#include "../scenes/Chuva.h"
#include "../scenes/Rosto.h"
#include "../scenes/FazOQ.h"
#include "../scenes/Titulo.h"
#include "../scenes/Crt.h"
#include "../scenes/Tv.h"

#include <juce_opengl/juce_opengl.h>

// The plug-in's window: a fixed 1180 x 854 design canvas scaled as a whole, a 30 Hz animation clock,
// the scene snapshot and its children; its frame is composed by `Compositor`.
class QuibadorEditor : public juce::AudioProcessorEditor, public juce::FileDragAndDropTarget, private juce::Timer
{
public:
    static constexpr int LARGURA = planta::LARGURA;
    static constexpr int ALTURA = planta::ALTURA;

    explicit QuibadorEditor (QuibadorProcessor&);
    ~QuibadorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Advances the animation by dt seconds (the timer passes 1/30).
    void avancar (double dt);

    // Copies what the audio thread published into the scene and turns counter changes into times.
    void lerCena();

    // One queued event, as the terminal reports it.
    void contar (const Evento& evento);

    // Redraws the background and panel layers for a physical pixel scale.
    void desenharPaineis (float escalaPixel);

    // What the "DECRETO" button does: a new melody from the decree's random state, and its line.
    void decretar();
    // What the "GRAVAR" button does: recording on or off, and its line.
    void alternarGravar();
    // What the "PUXAR FAIXA" button does: the current program's track, and its line.
    void puxarFaixa();

    // The right-click menu of the harmony and melody panels: the loop's or the song's MIDI file, each
    // through a file chooser, and the live MIDI out switch (ticked when on).
    enum ItemMenuMidi
    {
        MENU_LOOP = 1,
        MENU_FAIXA,
        MENU_AO_VIVO,
        MENU_MAO,         // the left hand leads the band's chord
        MENU_DIVISAO,     // the next key pressed sets the split
        MENU_SEGURAR,     // the hand's chord lasts only while held
        MENU_FABRICA,     // one's own progression back to the selected factory one
        MENU_GROOVE = 100 // the "GROOVE" submenu's items, from here on
    };
    juce::PopupMenu menuMidi() const;
    // What an item of that menu does (the file chooser opens and this returns at once; the switch flips).
    void escolherMenuMidi (int item);
    // Writes the loop (4 bars) or the song (32 bars) at the host's tempo as a MIDI file, from a copy of the
    // current state, and says in the terminal what was exported (or that it could not be written).
    bool exportarMidi (bool faixa, const juce::File& destino);
    // The loop's MIDI file, written to a folder of its own in the temporary folder, for a drag to a DAW.
    juce::File arquivoParaArrastar();
    // Whether a point of the design canvas lies on the harmony or the melody panel (where the menu opens),
    // or on the chord display (where a drag takes the loop's MIDI file along).
    static bool noPainelMidi (juce::Point<float> noCanvas);
    static bool naTelaDeAcordes (juce::Point<float> noCanvas);
    // The chord card under a point of the design canvas (0..3), or -1.
    static int cartaoNoCanvas (juce::Point<float> noCanvas);
    // Moves bar i's degree of one's own progression by `graus` (wrapping in the scale's seven), starting
    // it from the factory's, and says so in the terminal.
    void mudarCartao (int i, int graus);

    // The player's own programs (files in programas::pasta()), listed in the program selector under the 13
    // factory programs. The selector's right-click menu saves the current sound and track as one (asking a
    // name), imports one, and renames, deletes or exports each; it also undoes and redoes. Each says in
    // the terminal what was done, or why it could not be.
    enum ItemMenuProgramas
    {
        MENU_SALVAR = 100,
        MENU_IMPORTAR,
        MENU_DESFAZER,
        MENU_REFAZER,
        MENU_DO_USUARIO = 1000 // + 4 x the program's place in the list + one of the four below
    };
    enum AcaoDoUsuario
    {
        CARREGAR,
        RENOMEAR,
        APAGAR,
        EXPORTAR
    };
    juce::PopupMenu menuProgramas();
    void escolherMenuProgramas (int item);

    // MIDI learn, from a right-click on a knob or a parameter's selector: "APRENDER MIDI" (the next
    // control change drives it), "ESQUECER MIDI", and the list of what is mapped.
    enum ItemMenuAprender
    {
        MENU_APRENDER = 1,
        MENU_ESQUECER
    };
    // The parameter a control (or a child of it) sets, or -1.
    int parametroDoControle (const juce::Component* controle) const;
    juce::PopupMenu menuAprender (int parametro) const;
    void escolherMenuAprender (int parametro, int item);
    // Reads the folder again into the selector.
    void atualizarProgramas();
    const std::vector<programas::Item>& programasDoUsuario() const { return doUsuario; }
    bool salvarPrograma (const juce::String& nome);
    // Loads the program at place i of the list: its sound and track, as a program and a pull.
    bool carregarProgramaDoUsuario (int i);
    // A program file from anywhere (one dropped on the editor), loaded the same way.
    bool carregarArquivoDePrograma (const juce::File& arquivo);
    bool renomearPrograma (int i, const juce::String& novoNome);
    bool apagarPrograma (int i);
    bool exportarPrograma (int i, const juce::File& destino);
    bool importarPrograma (const juce::File& origem);

    // Undo and redo of the player's actions (the processor's history), with their terminal lines; also
    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y while the editor has the keyboard focus.
    bool desfazer();
    bool refazer();
    bool keyPressed (const juce::KeyPress& tecla) override;

    bool isInterestedInFileDrag (const juce::StringArray& arquivos) override;
    void filesDropped (const juce::StringArray& arquivos, int x, int y) override;

    // The rain's speed factor for the current scene.
    float velocidadeChuva() const;

    const Cena& cenaAtual() const { return cena; }
    const Chuva& chuvaAtual() const { return chuva; }
    const Terminal& terminalAtual() const { return terminal; }

    // The controls, for drivers and tests.
    Knob& knob (int i) { return knobs[i]; }
    // The lamp over level knob i (0..4).
    Lampada& lampada (int i) { return lampadas[i]; }
    Botao& botaoDecreto() { return decreto; }
    Halo& haloDoDecreto() { return haloDecreto; }
    // How many frames were composed right into a window's pixels.
    int quadrosCompostosNaJanela() const { return compositor.quadrosCompostosNaJanela(); }
    Botao& botaoPuxar() { return puxar; }
    Botao& botaoGravar() { return gravar; }
    Navegador& seletorProgramas() { return programas; }
    Navegador& seletorEscala() { return escala; }
    Navegador& seletorIma() { return ima; }
    Navegador& seletorProgressao() { return progressao; }
    Passos& editorPassos() { return passos; }
    TecladoTom& tecladoTom() { return teclado; }
    Acordes& cartoesAcordes() { return acordes; }
    float escalaPaineis() const { return compositor.escalaPaineis(); }
    const Crt& sobreposicao() const { return crt; }
    Abertura& cenaAbertura() { return abertura; }
    // The editor composes its frame itself (the default) or lets the framework paint the children over its
    // background (the same picture; for comparison).
    void comporQuadro (bool sim);

    // Where the platform offers a display the editor renders through OpenGL, unless the driver turns out to
    // rasterise in software (slower than the framework's own renderer, which then draws instead). The
    // picture is the same either way. `mesmoEmSoftware` keeps such a driver (to measure it).
    void usarOpenGl (bool sim, bool mesmoEmSoftware = false);
    bool usandoOpenGl() const { return contextoGl.isAttached(); }
    // The renderer the OpenGL driver reported (empty before a context was made).
    juce::String rendererOpenGl() const;
    // Whether a driver's renderer name is one that rasterises on the processor.
    static bool rendererDeSoftware (const juce::String& renderer);

protected:
    // Places a child at its bounds on the design canvas; resized scales it with the window.
    void colocar (juce::Component& filho, juce::Rectangle<int> noCanvas);
    // The same, and the child becomes visible on top of those added before.
    void mostrar (juce::Component& filho, juce::Rectangle<int> noCanvas);

    // The editor's size rules: 826 x 598 to 1770 x 1281 at the design aspect. Where the host makes the
    // window a size of its own (the wrapper asks the editor to fill its whole area), the editor keeps its
    // aspect and fits inside that area, centred, instead of overflowing it.
    struct Encaixe : juce::ComponentBoundsConstrainer
    {
        Encaixe();
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& anterior,
                          const juce::Rectangle<int>& limites, bool top, bool left, bool bottom, bool right) override;
    };

private:
    void timerCallback() override;

    Encaixe encaixe;
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> disposicao;

    QuibadorProcessor& processador;
    Cena cena;
    Chuva chuva { LARGURA, ALTURA };
    Titulo franjasDoTitulo { cena, Titulo::Parte::franjas }, cromoDoTitulo { cena, Titulo::Parte::cromo },
        brilhoDoTitulo { cena, Titulo::Parte::brilhoENeon }, contornoDoTitulo { cena, Titulo::Parte::contornoELinhas };
    Tv tv { cena };
    Cabeca cabeca { cena };
    Acordes acordes { cena };
    MarcaDoPasso marcaDoPasso { acordes, cena };
    Terminal terminal { cena };
    Osciloscopio osciloscopio { processador };
    Passos passos { processador, cena };
    TecladoTom teclado { cena };
    Medidor medidor { cena };
    FazOQ fazOQ { cena };
    Botao decreto { cena }, puxar { cena }, gravar { cena };
    Halo haloDecreto { decreto };
    Navegador programas, escala, arranjo, progressao, ima, ritmoBateria, ritmoBaixo, modo;
    Knob knobs[quibador::NUM_SOM];
    static constexpr int NUM_LAMPADAS = 5;
    Lampada lampadas[NUM_LAMPADAS] { Lampada (knobs[0]), Lampada (knobs[1]), Lampada (knobs[2]), Lampada (knobs[3]), Lampada (knobs[4]) };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> anexos[quibador::NUM_SOM];
    Abertura abertura { cena, chuva, processador.bocaAbertura };
    Crt crt { cena };
    Vigia vigia; // whether the window can be seen at all
    Compositor compositor { *this, crt, abertura, tv, chuva, [this] (juce::Graphics& g) { pintarPaineis (g); } };
    void pintarPaineis (juce::Graphics& g);
    juce::OpenGLContext contextoGl;
    struct Sonda;
    std::unique_ptr<Sonda> sonda; // reads the driver's renderer when the context is made

    // The right-click and drag watcher over every child, and the open file chooser.
    struct OuvinteMidi;
    std::unique_ptr<OuvinteMidi> ouvinteMidi;
    std::unique_ptr<juce::FileChooser> seletorArquivo;

    // The player's programs as last listed, the one last loaded (-1: none) and the program selections
    // and restores counted then, and the recording takes seen.
    std::vector<programas::Item> doUsuario;
    int usuarioCarregado = -1;
    int32_t trocasVistas = 0;
    int32_t tomadasVistas = 0;
    void acompanharTomada();
    void pedirNome (const juce::String& titulo, const juce::String& inicial, std::function<void (const juce::String&)> feito);

    int32_t vistoBumbo = -1, vistoCaixa = -1, vistoBaixo = -1, vistoArpejo = -1, vistoMelodia = -1, vistoGravado = -1;
    QuibadorProcessor::Groove grooveVisto = processador.groove(); // the terminal says when it changes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibadorEditor)
};
