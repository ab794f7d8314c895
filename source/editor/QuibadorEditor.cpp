/*
 * The plug-in's main editor. It places every child on a fixed 1180 × 854 design canvas that is
 * scaled as a whole, ties knobs, selectors, buttons and menus to processor parameters through the
 * undo history, and reports each action as a terminal line. A 30 Hz timer drives avancar, which
 * copies the processor's atomic state into cena (read by children such as Passos), drains the
 * processor's event queue into terminal lines, tracks recording takes and repaints only while
 * visible. The nested OuvinteMidi routes right-click menus, chord-card edits and MIDI drag-out
 * from any child, and the nested Sonda checks the OpenGL renderer. The player's program files are
 * listed in doUsuario and added after the factory items of the program selector.
 */
#include "QuibadorEditor.h"
#include "Visibilidade.h"
#include "MenuGroove.h"

#include "../engine/Padroes.h"
#include "../processor/Exportacao.h"
#include "../processor/Programas.h"
#include "../theory/Ima.h"
#include "../scenes/Ui.h"
#include "../theory/Cifra.h"
#include "../theory/Escalas.h"
#include "../theory/Seletor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The source strings contain accented letters written as UTF-8, so they are converted with
// fromUTF8 rather than by plain construction.
juce::String utf8 (const char* texto) { return juce::String::fromUTF8 (texto); }

juce::String nomeDoAcorde (int grau, const Cena& cena, bool romano = false)
{
    // Both buffers are filled by nomeAcorde from the degree, the key and the scale; romano picks
    // the Roman numeral instead of the chord name.
    char nome[16], numeral[16];
    quibador::nomeAcorde (grau, cena.tom, quibador::ESCALAS[cena.escala], nome, numeral);
    return utf8 (romano ? numeral : nome);
}

juce::String tomEEscala (const Cena& cena)
{
    // Used in the PLAY and DECRETO lines: the key's note name, then the scale's name in capitals.
    return juce::String (quibador::NOTAS[cena.tom]) + " " + ui::maiusculas (utf8 (quibador::ESCALAS[cena.escala].nome));
}
} // namespace

// Right-clicks on the harmony and melody panels open the MIDI menu; a drag from the chord display takes
// the loop's MIDI file along to wherever it is dropped (a DAW's track).
struct QuibadorEditor::OuvinteMidi : juce::MouseListener
{
    // Registered on the editor with child events included, and removed in the editor's destructor.
    explicit OuvinteMidi (QuibadorEditor& e) : editor (e) {}

    juce::Point<float> noCanvas (const juce::MouseEvent& e) const
    {
        // Maps a point to design units: the position relative to the editor times 1180 / width. On
        // a 590-wide editor the factor is 2, so x = 100 becomes 200. max(1, …) avoids a division
        // by zero at width 0.
        return e.getEventRelativeTo (&editor).position * (float (LARGURA) / float (std::max (1, editor.getWidth())));
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Per-press state is reset first, so nothing from an earlier gesture survives, even when
        // the intro returns early below.
        arrastavel = false;
        cartao = -1;
        editando = false;
        if (editor.abertura.isVisible())
            return;
        const auto p = noCanvas (e);
        if (e.mods.isPopupMenu())
        {
            // The menus answer asynchronously, possibly after the editor has been destroyed, so
            // each callback checks a SafePointer.
            juce::Component::SafePointer<QuibadorEditor> eu (&editor);
            const auto opcoes = juce::PopupMenu::Options().withTargetComponent (&editor).withTargetScreenArea ({ e.getScreenX(), e.getScreenY(), 1, 1 });
            // Order of tests: a learnable control under the pointer, then the program selector's
            // area, then the two MIDI panels. The first match wins, so a knob or selector inside a
            // panel gets the learn menu, not the MIDI menu.
            if (const int parametro = editor.parametroDoControle (e.eventComponent); parametro >= 0)
            {
                editor.menuAprender (parametro).showMenuAsync (opcoes, [eu, parametro] (int item) {
                    if (eu != nullptr)
                        eu->escolherMenuAprender (parametro, item);
                });
                return;
            }
            if (planta::programas.toFloat().contains (p))
            {
                editor.menuProgramas().showMenuAsync (opcoes, [eu] (int item) {
                    if (eu != nullptr)
                        eu->escolherMenuProgramas (item);
                });
                return;
            }
            if (noPainelMidi (p))
            {
                editor.menuMidi().showMenuAsync (opcoes,
                                                 [eu] (int item) {
                                                     if (eu != nullptr)
                                                         eu->escolherMenuMidi (item);
                                                 });
            }
            return;
        }
        // A left press arms the file drag only on the chord display, and records the card under
        // the pointer, which is -1 in gaps and outside.
        arrastavel = naTelaDeAcordes (p);
        cartao = QuibadorEditor::cartaoNoCanvas (p);
        passosArrastados = 0;
        editando = false;
    }

    // The wheel over a chord card moves its degree; so does a vertical drag from it, 12 units a degree
    // (up is higher). A drag sideways from the chord display still takes the loop's MIDI file along.
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& roda) override
    {
        // Horizontal scrolling (deltaY 0) is ignored. mudarCartao also ignores card -1, so a wheel
        // turn outside the cards does nothing.
        if (editor.abertura.isVisible() || roda.deltaY == 0.0f)
            return;
        editor.mudarCartao (QuibadorEditor::cartaoNoCanvas (noCanvas (e)), roda.deltaY > 0.0f ? 1 : -1);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        const float unidades = float (LARGURA) / float (std::max (1, editor.getWidth()));
        const auto d = e.getOffsetFromDragStart().toFloat() * unidades;
        // A card edit starts once the drag is more vertical than horizontal and at least 6 units
        // long. After that, editando keeps the rest of the gesture an edit even if it turns
        // sideways, and the file drag is disarmed.
        if (cartao >= 0 && (editando || (std::abs (d.y) > std::abs (d.x) && std::abs (d.y) >= 6.0f)))
        {
            editando = true;
            arrastavel = false;
            // The degree count comes from the whole drag, upward positive and truncated: 30 units
            // up gives 2.
            const int graus = int (-d.y / 12.0f);
            // Only the change since the last call is applied, so the card ends up moved by the
            // total. Counts of 2 then 3 apply +2, then +1.
            editor.mudarCartao (cartao, graus - passosArrastados);
            passosArrastados = graus;
            return;
        }
        // The file drag waits for 6 pixels of distance, which is measured in screen pixels, not
        // canvas units.
        if (! arrastavel || e.getDistanceFromDragStart() < 6)
            return;
        // Disarmed before the drag starts, so one gesture starts at most one external drag.
        arrastavel = false;
        // The loop file is written afresh for each drag.
        const auto arquivo = editor.arquivoParaArrastar();
        if (arquivo.existsAsFile())
            juce::DragAndDropContainer::performExternalDragDropOfFiles ({ arquivo.getFullPathName() }, false, &editor);
    }

    QuibadorEditor& editor;
    // arrastavel arms the file drag; cartao is the pressed card or -1; passosArrastados is how
    // many degrees this drag has already applied; editando marks a drag that has become a card
    // edit.
    bool arrastavel = false;
    int cartao = -1, passosArrastados = 0;
    bool editando = false;
};

QuibadorEditor::QuibadorEditor (QuibadorProcessor& p) : juce::AudioProcessorEditor (p), processador (p)
{
    // cena must be filled before the lambdas and boot lines below read the key, the scale and the
    // progression.
    lerCena();

    // Knobs: the fifteen level, sound and effect parameters, in parameter order, labelled with their names
    for (int i = 0; i < quibador::NUM_SOM; ++i)
    {
        // The first NUM_SOM parameters are the knobs, so knob i is parameter i;
        // parametroDoControle relies on the same mapping.
        auto& k = knobs[i];
        k.rotulo = ui::maiusculas (utf8 (quibador::PARAMS[i].nome));
        k.setPopupDisplayEnabled (true, false, this, 2000);
        // The attachment keeps the knob and the parameter in sync in both directions.
        anexos[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (p.estado, quibador::PARAMS[i].id, k);
        // A knob's gesture (a drag, a wheel turn) is one step of the history.
        k.onDragStart = [this] { processador.historico.comecar (Historico::GESTO); };
        // comecar and concluir bracket the gesture, so the whole drag becomes one undo step named
        // after the knob's label.
        k.onDragEnd = [this, i] { processador.historico.concluir (Historico::GESTO, knobs[i].rotulo); };
        mostrar (k, planta::knob (i));
    }
    // The five level knobs light up with their instruments, each lamp over its knob.
    const double* tempos[NUM_LAMPADAS] = { &cena.tBumbo, &cena.tBaixo, &cena.tArpejo, &cena.tMelodia, &cena.tAcorde };
    for (int i = 0; i < NUM_LAMPADAS; ++i)
    {
        const double* t = tempos[i];
        // The chord lamp (index 4) decays over 0.6 against 0.1 for the others, so it glows for
        // longer.
        const double decai = i == 4 ? 0.6 : 0.1;
        knobs[i].luz = [this, t, decai] { return cena.flash (*t, decai); };
        mostrar (lampadas[i], lampadas[i].lugar());
    }

    // Program selector: "Padrão", then the factory programs under their categories
    programas.itens.emplace_back (quibador::CATEGORIA_PADRAO, utf8 (quibador::NOME_PADRAO));
    // Item 0 is "Padrão" and the presets follow in order, so a selector index below NUM_PROGRAMAS
    // equals the processor's program number.
    for (const auto& preset : quibador::PRESETS)
        programas.itens.emplace_back (utf8 (preset.categoria), utf8 (preset.nome));
    programas.fonte = 19.0f;
    // A user program is shown only while trocasVistas still equals the processor's program-change
    // counter. Any later program change or restored state moves the counter, and the selector
    // falls back to getCurrentProgram.
    programas.atual = [this] {
        // A program of the player's, while no program was selected and no state restored since it loaded.
        if (usuarioCarregado >= 0 && trocasVistas == processador.trocasDePrograma.load()
            && usuarioCarregado < int (doUsuario.size()))
            return quibador::NUM_PROGRAMAS + usuarioCarregado;
        return processador.getCurrentProgram();
    };
    programas.aoMudar = [this] (int k) {
        // Indices past the factory items are the player's programs, which load from file instead.
        if (k >= quibador::NUM_PROGRAMAS)
        {
            carregarProgramaDoUsuario (k - quibador::NUM_PROGRAMAS);
            return;
        }
        usuarioCarregado = -1;
        // The program change runs inside the history's record call, so it can be undone under the
        // label "SOM PRONTO".
        processador.historico.registrar (utf8 (u8"SOM PRONTO"), [&] { processador.setCurrentProgram (k); });
        processador.marcarAlterado();
        terminal.escrever (utf8 (u8"> SOM PRONTO: ") + programas.itens[size_t (k)].second + utf8 (u8" (SÓ O TIMBRE)"));
    };

    // Parameter selectors: a title, a table of names, a parameter
    struct Seletor
    {
        Navegador& n;
        const char* titulo;
        int parametro;
        std::vector<const char*> nomes;
        float fonte;
        juce::Rectangle<int> lugar;
    };
    // Selectors whose name list is empty here get it from the tables in the loop below.
    const Seletor seletores[] = {
        { escala, "Escala", quibador::P_SCALE, {}, 15.0f, planta::escala },
        { arranjo, "Arranjo", quibador::P_ARRANJO, { quibador::ARRANJOS, quibador::ARRANJOS + quibador::NUM_ARRANJOS }, 15.0f, planta::arranjo },
        { progressao, u8"Progressão", quibador::P_PROGRESSAO, {}, 15.0f, planta::progressao },
        { ima, u8"Ímã de acorde", quibador::P_IMA, { quibador::IMAS, quibador::IMAS + quibador::NUM_IMAS }, 15.0f, planta::ima },
        { ritmoBateria, "Ritmo", quibador::P_RITMO_BATERIA, {}, 13.0f, planta::ritmoBateria },
        { ritmoBaixo, "Ritmo", quibador::P_RITMO_BAIXO, {}, 13.0f, planta::ritmoBaixo },
        { modo, "Modo", quibador::P_ARP_MODO, { quibador::ARPEJOS, quibador::ARPEJOS + quibador::NUM_ARPEJOS }, 13.0f, planta::modo },
    };
    // s is a copy, so its nomes can be filled freely; n is a reference, so the items land in the
    // real navigator.
    for (auto s : seletores)
    {
        // The selector is identified by its navigator's address.
        if (&s.n == &escala)
            for (const auto& e : quibador::ESCALAS)
                s.nomes.push_back (e.nome);
        if (&s.n == &progressao)
            for (const auto& e : quibador::PROGRESSOES)
                s.nomes.push_back (e.nome);
        if (&s.n == &ritmoBateria)
            for (const auto& e : quibador::BATERIAS)
                s.nomes.push_back (e.nome);
        if (&s.n == &ritmoBaixo)
            for (const auto& e : quibador::RITMOS_BAIXO)
                s.nomes.push_back (e.nome);
        const auto tituloSeletor = utf8 (s.titulo);
        for (const char* nome : s.nomes)
            s.n.itens.emplace_back (tituloSeletor, utf8 (nome));
        s.n.fonte = s.fonte;
        // n is the number of names. indiceSeletor and valorSeletor convert between the parameter's
        // value and an index among n, in both directions.
        const int n = int (s.nomes.size()), parametro = s.parametro;
        // The navigator's address is captured because s, the loop copy, is gone when the handler
        // later runs.
        auto* navegador = &s.n;
        s.n.atual = [this, n, parametro] { return quibador::indiceSeletor (processador.valores[parametro]->load(), n); };
        s.n.aoMudar = [this, n, parametro, navegador, tituloSeletor] (int k) {
            processador.historico.registrar (ui::maiusculas (tituloSeletor),
                                             [&] { processador.definirParametro (parametro, quibador::valorSeletor (k, n)); });
            terminal.escrever ("> " + ui::maiusculas (tituloSeletor) + ": " + ui::maiusculas (navegador->itens[size_t (k)].second));
        };
        mostrar (s.n, s.lugar);
    }
    // The selector's own label reads PRÓPRIA whenever the progression has been edited by hand.
    progressao.rotuloProprio = [this] { return cena.propria ? utf8 (u8"PRÓPRIA") : juce::String(); };
    // Choosing a progression, even the one selected, returns to the factory's.
    progressao.aoMudar = [this, mudar = progressao.aoMudar] (int k) {
        processador.propria = false;
        mudar (k);
    };

    // semitom is the key's index, 0 for the first entry of NOTAS.
    teclado.aoMudar = [this] (int semitom) {
        processador.historico.registrar ("TOM", [&] {
            processador.definirParametro (quibador::P_KEY, quibador::valorSeletor (semitom, quibador::opcoes (quibador::P_KEY)));
        });
        terminal.escrever ("> TOM: " + juce::String (quibador::NOTAS[semitom]) + ". A MELODIA SE REESCREVE");
    };

    // Buttons
    decreto.texto = "DECRETO";
    decreto.sub = "MELODIA NOVA NA ESCALA";
    // The DECRETO button stays lit, pulses, and draws its halo as a separate component placed
    // before it.
    decreto.sempreAceso = decreto.pulsa = decreto.haloAParte = true;
    decreto.aoClicar = [this] { decretar(); };
    puxar.texto = "PUXAR FAIXA";
    puxar.cor = ui::verde;
    puxar.aoClicar = [this] { puxarFaixa(); };
    gravar.texto = "GRAVAR";
    // The GRAVAR lamp reads the processor's recording flag each time it is drawn.
    gravar.aceso = [this] { return processador.gravar.load(); };
    gravar.aoClicar = [this] { alternarGravar(); };

    // The rest, bottom to top
    for (auto* parte : { &franjasDoTitulo, &cromoDoTitulo, &brilhoDoTitulo, &contornoDoTitulo })
        mostrar (*parte, planta::titulo);
    // Children are added in paint order, so each later one is drawn over the earlier ones.
    mostrar (programas, planta::programas);
    mostrar (tv, planta::tv);
    mostrar (cabeca, planta::cabeca);
    mostrar (teclado, planta::teclado);
    mostrar (acordes, planta::acordes);
    // The step marker shares the chord display's bounds and is drawn over it; the oscilloscope
    // does the same over the terminal.
    mostrar (marcaDoPasso, planta::acordes);
    mostrar (terminal, planta::terminal);
    mostrar (osciloscopio, planta::terminal);
    mostrar (passos, planta::passos);
    mostrar (haloDecreto, planta::decreto);
    mostrar (decreto, planta::decreto);
    mostrar (puxar, planta::puxar);
    mostrar (gravar, planta::gravar);
    mostrar (medidor, planta::medidor);
    mostrar (fazOQ, planta::fazOQ);
    // The intro is laid out over the whole canvas but added hidden; comecar shows it.
    colocar (abertura, planta::tela);
    addChildComponent (abertura);
    // The CRT layer covers the whole canvas and is added last, so it lies on top of everything.
    mostrar (crt, planta::tela);

    // The steady children, kept as pictures.
    for (auto& k : knobs)
        compositor.guardar (k);
    for (auto& l : lampadas)
        compositor.guardar (l);
    // Only these children and the knobs and lamps are handed to guardar; the TV, the head, the
    // meter, the chain of title layers before chrome and the overlays are not.
    for (auto* c : std::initializer_list<juce::Component*> { &programas, &escala, &arranjo, &progressao, &ima, &ritmoBateria,
                                                             &ritmoBaixo, &modo, &teclado, &acordes, &terminal, &passos, &decreto, &puxar, &gravar, &cromoDoTitulo, &contornoDoTitulo })
        compositor.guardar (*c);

    // The player's program files are read now, so the selector lists them from the start.
    atualizarProgramas();
    // The take counter is taken as seen, so an earlier count does not open a recording take on the
    // first tick.
    tomadasVistas = processador.tomadas.load();
    // Ctrl+Z and the others reach the editor from whichever child was clicked.
    setWantsKeyboardFocus (true);

    // Boot lines
    terminal.escrever ("> QUIBADOR 24600 ONLINE");
    terminal.escrever (utf8 (u8"> MÁQUINA DE MÚSICA CIBERNÉTICA · QUIBADOR AUDIO"));
    terminal.escrever (utf8 (u8"> SYNTHWAVE · DARKWAVE · CYBERPUNK"));
    // The boot line names the four chords of the custom degrees when the progression is custom,
    // otherwise those of the factory progression.
    const auto& progressaoAtual = quibador::PROGRESSOES[cena.progressao];
    juce::StringArray nomesAcordes;
    for (int i = 0; i < 4; ++i)
        nomesAcordes.add (nomeDoAcorde (cena.propria ? cena.grausProprios[i] : progressaoAtual.graus[i], cena));
    terminal.escrever (utf8 (u8"> PROGRESSÃO ") + (cena.propria ? utf8 (u8"PRÓPRIA") : ui::maiusculas (utf8 (progressaoAtual.nome))) + ": "
                       + nomesAcordes.joinIntoString (" "));
    terminal.escrever ("> TOQUE QUALQUER NOTA: EU ORGANIZO");
    terminal.escrever ("> APERTE PLAY NA DAW");

    // The intro plays once per processor: with its first editor, unless switched off beforehand.
    abertura.aoPular = [this] { processador.pararAbertura = true; };
    // semAbertura lives on the processor, so a later editor for the same processor skips the
    // intro. It is set before the intro starts.
    if (! processador.semAbertura)
    {
        processador.semAbertura = true;
        abertura.comecar();
        processador.pedirAbertura = true;
    }

    // Right-clicks on the harmony and melody panels and drags from the chord display reach the editor
    // whichever child is under the mouse.
    ouvinteMidi = std::make_unique<OuvinteMidi> (*this);
    // true also delivers events aimed at children, which lets the listener see clicks on any of
    // them.
    addMouseListener (ouvinteMidi.get(), true);

    // Every frame covers the whole editor with opaque pixels. (A window of its own is then an ordinary
    // one, which the X server reports as covered when it is, not a translucent one it composes itself.)
    setOpaque (true);
    // The 30 Hz rate matches the fixed 1/30 s step that timerCallback adds to the clock.
    startTimerHz (30);
    setConstrainer (&encaixe);
    setResizable (true, true);
    // The initial size equals the canvas, so the scale starts at 1.
    setSize (LARGURA, ALTURA);

    // Given the layout once every child has been placed.
    compositor.definirPintura (disposicao);

    // OpenGL is attempted by default; Sonda drops it again when the renderer turns out to be a
    // software one.
    usarOpenGl (true);
}

// Reads the renderer's name on the OpenGL thread as the context is made; a software one is let go on the
// message thread, and the framework's renderer takes over.
struct QuibadorEditor::Sonda : juce::OpenGLRenderer
{
    explicit Sonda (QuibadorEditor& e) : editor (&e) {}

    void newOpenGLContextCreated() override
    {
        // glGetString can return null, in which case an empty name is kept.
        const auto* texto = reinterpret_cast<const char*> (juce::gl::glGetString (juce::gl::GL_RENDERER));
        const juce::String nome (texto != nullptr ? texto : "");
        {
            // The name is written on the OpenGL thread and read by rendererOpenGl on another, so
            // both sides take this spin lock.
            const juce::SpinLock::ScopedLockType trava (travaNome);
            renderer = nome;
        }
        // Nothing more to do when software rendering was explicitly allowed, or when the renderer
        // is not a known software one.
        if (mesmoEmSoftware || ! rendererDeSoftware (nome))
            return;
        // Detaching has to happen on the message thread, and the editor may be gone by then, so
        // the SafePointer is checked first.
        juce::MessageManager::callAsync ([alvo = editor] {
            if (alvo != nullptr && alvo->contextoGl.isAttached())
            {
                alvo->contextoGl.detach();
                alvo->repaint();
            }
        });
    }
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    juce::Component::SafePointer<QuibadorEditor> editor;
    bool mesmoEmSoftware = false;
    juce::SpinLock travaNome;
    juce::String renderer;
};

void QuibadorEditor::usarOpenGl (bool sim, bool mesmoEmSoftware)
{
    // Detaching first lets a repeated call switch the setting or re-attach cleanly.
    contextoGl.detach();
    // One probe serves every attach; only its mesmoEmSoftware flag changes.
    if (sonda == nullptr)
        sonda = std::make_unique<Sonda> (*this);
    sonda->mesmoEmSoftware = mesmoEmSoftware;
    // Putting an OpenGL component on a platform without a display would fail: attach only with one.
    if (sim && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        contextoGl.setRenderer (sonda.get());
        contextoGl.attachTo (*this);
    }
    repaint();
}

juce::String QuibadorEditor::rendererOpenGl() const
{
    if (sonda == nullptr)
        return {};
    const juce::SpinLock::ScopedLockType trava (sonda->travaNome);
    return sonda->renderer;
}

// A case-insensitive substring match against the names of known software rasterisers.
bool QuibadorEditor::rendererDeSoftware (const juce::String& renderer)
{
    for (const char* nome : { "llvmpipe", "softpipe", "swrast", "Software", "SwiftShader" })
        if (renderer.containsIgnoreCase (nome))
            return true;
    return false;
}

QuibadorEditor::Encaixe::Encaixe()
{
    // Sizes range from 826 × 598 to 1770 × 1281, all at the canvas's 1180 : 854 ratio.
    setSizeLimits (826, 598, 1770, 1281);
    setFixedAspectRatio (double (LARGURA) / double (ALTURA));
}

void QuibadorEditor::Encaixe::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& anterior,
                                           const juce::Rectangle<int>& limites, bool top, bool left, bool bottom, bool right)
{
    // imposto is true when the proposed bounds are exactly the whole limit area, as when a size is
    // imposed from outside; any other request takes the base class's usual path.
    const bool imposto = ! limites.isEmpty() && bounds == limites;
    if (! imposto)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, anterior, limites, top, left, bottom, right);
        return;
    }
    // The largest size up to the maximum that fits the area; smaller than the minimum only where the area
    // is (never cut off).
    const double aspecto = getFixedAspectRatio();
    // Limits of 1000 × 1000 give w = min(1000, 1000 × 1.3817, 1770) = 1000 and a height of
    // round(1000 / 1.3817) = 724. The result is centred in the area, and each side is capped by
    // the area itself, even below the minimum size.
    const double w = std::min ({ double (limites.getWidth()), limites.getHeight() * aspecto, double (getMaximumWidth()) });
    const int largura = juce::jmin (limites.getWidth(), juce::roundToInt (w));
    const int altura = juce::jmin (limites.getHeight(), juce::roundToInt (largura / aspecto));
    bounds = juce::Rectangle<int> (largura, altura).withCentre (limites.getCentre());
}

QuibadorEditor::~QuibadorEditor()
{
    // The listener is unregistered while it still exists, before the member that owns it is
    // destroyed.
    removeMouseListener (ouvinteMidi.get());
    // The OpenGL context is detached before the children it draws are destroyed.
    contextoGl.detach();
}

// --- MIDI files out of the editor ----------------------------------------------------------------------

bool QuibadorEditor::noPainelMidi (juce::Point<float> p)
{
    // The "HARMONIA" and "MELODIA" panels of the design canvas.
    return juce::Rectangle<float> (14, 338, 622, 166).contains (p) || juce::Rectangle<float> (14, 512, 1152, 176).contains (p);
}

bool QuibadorEditor::naTelaDeAcordes (juce::Point<float> p)
{
    // The same rectangle as planta::acordes.
    return juce::Rectangle<float> (26, 424, 414, 72).contains (p);
}

namespace
{
void itensDoHistorico (juce::PopupMenu& m, Historico& historico)
{
    // Each entry shows the name of the step that would be undone or redone, and is disabled when
    // there is none.
    const auto desfazer = historico.nomeDesfazer(), refazer = historico.nomeRefazer();
    m.addItem (QuibadorEditor::MENU_DESFAZER, "DESFAZER" + (desfazer.isNotEmpty() ? ": " + desfazer : juce::String()),
               historico.podeDesfazer());
    m.addItem (QuibadorEditor::MENU_REFAZER, "REFAZER" + (refazer.isNotEmpty() ? ": " + refazer : juce::String()),
               historico.podeRefazer());
}
} // namespace

namespace
{
juce::String nomeDoParametro (int parametro)
{
    return ui::maiusculas (utf8 (quibador::PARAMS[parametro].nome));
}

// "BRILHO <- CC 74, CANAL 1"
juce::String nomeDoControle (int parametro, int canal, int numero)
{
    // Channels are stored from 0 and shown from 1.
    return nomeDoParametro (parametro) + " <- CC " + juce::String (numero) + ", CANAL " + juce::String (canal + 1);
}
} // namespace

// Walks from the clicked component up through its parents to the editor, so a press on any part of
// a knob or selector finds its parameter. Returns -1 otherwise.
int QuibadorEditor::parametroDoControle (const juce::Component* controle) const
{
    const std::pair<const juce::Component*, int> controles[] = {
        { &escala, quibador::P_SCALE },
        { &arranjo, quibador::P_ARRANJO },
        { &progressao, quibador::P_PROGRESSAO },
        { &ima, quibador::P_IMA },
        { &ritmoBateria, quibador::P_RITMO_BATERIA },
        { &ritmoBaixo, quibador::P_RITMO_BAIXO },
        { &modo, quibador::P_ARP_MODO },
    };
    for (; controle != nullptr && controle != this; controle = controle->getParentComponent())
    {
        for (int i = 0; i < quibador::NUM_SOM; ++i)
            if (controle == &knobs[i])
                return i;
        for (const auto& [c, p] : controles)
            if (controle == c)
                return p;
    }
    return -1;
}

juce::PopupMenu QuibadorEditor::menuAprender (int parametro) const
{
    auto& controles = processador.controlesMidi;
    juce::PopupMenu m;
    // Ticked while this parameter waits to learn a controller.
    m.addItem (MENU_APRENDER, "APRENDER MIDI", true, controles.aprendendo() == parametro);
    // Enabled only when the parameter already has a mapping (canal 0 or above).
    m.addItem (MENU_ESQUECER, "ESQUECER MIDI", controles.de (parametro).canal >= 0);
    m.addSectionHeader ("MIDI APRENDIDO");
    const auto lista = controles.lista();
    // The placeholder uses the id the first mapping would get, and is disabled.
    if (lista.empty())
        m.addItem (MENU_ESQUECER + 1, "NENHUM CONTROLE", false);
    int id = MENU_ESQUECER + 1;
    // Mappings are listed for display only, with ids from MENU_ESQUECER + 1; the one of this
    // parameter is ticked.
    for (const auto& mapa : lista)
        m.addItem (id++, nomeDoControle (mapa.parametro, mapa.canal, mapa.numero), false, mapa.parametro == parametro);
    return m;
}

void QuibadorEditor::escolherMenuAprender (int parametro, int item)
{
    // The item comes from an asynchronous menu, so the parameter is checked again before use.
    if (parametro < 0 || parametro >= quibador::NUM_PARAMS)
        return;
    if (item == MENU_APRENDER)
    {
        processador.controlesMidi.aprender (parametro);
        terminal.escrever ("> APRENDER MIDI: MEXA UM CONTROLE PARA " + nomeDoParametro (parametro));
    }
    else if (item == MENU_ESQUECER)
    {
        processador.controlesMidi.esquecer (parametro);
        processador.marcarAlterado();
        terminal.escrever ("> ESQUECER MIDI: " + nomeDoParametro (parametro) + " SEM CONTROLE");
    }
}

juce::PopupMenu QuibadorEditor::menuMidi() const
{
    juce::PopupMenu m;
    m.addItem (MENU_LOOP, "EXPORTAR MIDI: LOOP (4 COMPASSOS)");
    m.addItem (MENU_FAIXA, "EXPORTAR MIDI: FAIXA (32 COMPASSOS)");
    m.addSeparator();
    m.addItem (MENU_AO_VIVO, utf8 (u8"SAÍDA MIDI AO VIVO"), true, processador.saidaMidi());
    m.addSeparator();
    m.addItem (MENU_MAO, utf8 (u8"MÃO ESQUERDA"), true, processador.maoEsquerda.load());
    m.addItem (MENU_DIVISAO, utf8 (u8"DIVISÃO: PRÓXIMA TECLA"));
    m.addItem (MENU_SEGURAR, utf8 (u8"SEGURAR SÓ ENQUANTO TOCA"), true, processador.segurarSoEnquanto.load());
    m.addItem (MENU_FABRICA, utf8 (u8"PRÓPRIA: VOLTAR À PROGRESSÃO DE FÁBRICA"), processador.propria.load());
    m.addSeparator();
    // Groove items take ids from MENU_GROOVE on; escolherMenuMidi tests that range.
    m.addSubMenu ("GROOVE", MenuGroove::criar (processador, MENU_GROOVE));
    itensDoHistorico (m, processador.historico);
    return m;
}

void QuibadorEditor::escolherMenuMidi (int item)
{
    if (item == MENU_DESFAZER || item == MENU_REFAZER)
    {
        // Undo and redo share the program menu's handler.
        escolherMenuProgramas (item);
        return;
    }
    if (item >= MENU_GROOVE && item < MENU_GROOVE + MenuGroove::ITENS)
    {
        processador.historico.registrar ("GROOVE", [&] { MenuGroove::escolher (processador, item, MENU_GROOVE); });
        return; // the terminal says it on the next tick
    }
    switch (item)
    {
        case MENU_MAO:
            // The toggle runs inside the history's record call, and the terminal line reads the
            // flag afterwards, so it describes the new state.
            processador.historico.registrar (utf8 (u8"MÃO ESQUERDA"), [this] { processador.maoEsquerda = ! processador.maoEsquerda.load(); });
            processador.marcarAlterado();
            terminal.escrever (processador.maoEsquerda.load()
                                   ? utf8 (u8"> MÃO ESQUERDA: ACORDES ABAIXO DE ") + nomeNota (processador.divisao.load()) + " MANDAM NA BANDA"
                                   : utf8 (u8"> MÃO ESQUERDA DESLIGADA: A PROGRESSÃO MANDA"));
            return;
        case MENU_DIVISAO:
            // The processor takes the next key played as the split point and reports it as an
            // EVENTO_DIVISAO event.
            processador.pedirDivisao = true;
            terminal.escrever (utf8 (u8"> DIVISÃO: TOQUE A TECLA"));
            return;
        case MENU_SEGURAR:
            processador.historico.registrar (utf8 (u8"SEGURAR SÓ ENQUANTO TOCA"),
                                             [this] { processador.segurarSoEnquanto = ! processador.segurarSoEnquanto.load(); });
            processador.marcarAlterado();
            terminal.escrever (processador.segurarSoEnquanto.load() ? utf8 (u8"> ACORDE SÓ ENQUANTO TOCA")
                                                                    : utf8 (u8"> ACORDE SEGURO ATÉ O PRÓXIMO"));
            return;
        case MENU_FABRICA:
            processador.historico.registrar (utf8 (u8"PROGRESSÃO DE FÁBRICA"), [this] {
                processador.progressaoDeFabrica();
                processador.propria = false;
            });
            processador.marcarAlterado();
            terminal.escrever (utf8 (u8"> PROGRESSÃO DE FÁBRICA: ")
                               + ui::maiusculas (utf8 (quibador::PROGRESSOES[cena.progressao].nome)));
            return;
        default:
            break;
    }
    if (item == MENU_AO_VIVO)
    {
        // Live MIDI output is toggled outside the history, so undo does not reach it.
        processador.definirSaidaMidi (! processador.saidaMidi());
        terminal.escrever (processador.saidaMidi() ? utf8 (u8"> SAÍDA MIDI AO VIVO: CADA PARTE NO SEU CANAL")
                                                   : utf8 (u8"> SAÍDA MIDI AO VIVO DESLIGADA"));
        return;
    }
    if (item != MENU_LOOP && item != MENU_FAIXA)
        return;
    const bool faixa = item == MENU_FAIXA;
    // Files are proposed in the user's Music folder when it exists, otherwise in the home folder.
    const auto pasta = juce::File::getSpecialLocation (juce::File::userMusicDirectory).isDirectory()
                           ? juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                           : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The chooser is kept in a member because launchAsync needs it to outlive this call.
    seletorArquivo = std::make_unique<juce::FileChooser> (
        faixa ? "EXPORTAR MIDI: FAIXA (32 COMPASSOS)" : "EXPORTAR MIDI: LOOP (4 COMPASSOS)",
        pasta.getChildFile (faixa ? "quibador-faixa.mid" : "quibador-loop.mid"), "*.mid");
    juce::Component::SafePointer<QuibadorEditor> eu (this);
    seletorArquivo->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::warnAboutOverwriting,
                                 [eu, faixa] (const juce::FileChooser& seletor) {
                                     const auto destino = seletor.getResult();
                                     // A cancelled dialog yields an empty File, and nothing is
                                     // written.
                                     if (eu == nullptr || destino == juce::File())
                                         return;
                                     // A name without .mid or .midi gets .mid, so "song" is saved
                                     // as "song.mid".
                                     eu->exportarMidi (faixa, destino.hasFileExtension ("mid;midi")
                                                                  ? destino
                                                                  : destino.withFileExtension ("mid"));
                                 });
}

bool QuibadorEditor::exportarMidi (bool faixa, const juce::File& destino)
{
    // The host's tempo as last seen (120 before the host ever played; kept within 1..1000 BPM) and its
    // sample rate, so that the file's notes fall where the plug-in plays them.
    const float tempo = processador.bpm.load();
    const double taxa = processador.getSampleRate();
    PedidoMidi pedido;
    pedido.compassos = faixa ? 32 : 4;
    pedido.faixa = faixa;
    // A non-finite or non-positive tempo falls back to 120; any other is held within 1..1000.
    pedido.bpm = std::isfinite (tempo) && tempo > 0.0f ? juce::jlimit (1.0, 1000.0, double (tempo)) : 120.0;
    // 48000 stands in while the processor reports no sample rate.
    pedido.taxa = taxa > 0.0 ? taxa : 48000.0;
    std::string erro;
    // The leading :: calls the free export function, not this member.
    const bool certo = ::exportarMidi (processador, pedido, destino.getFullPathName().toStdString(), erro);
    const auto nome = ui::maiusculas (destino.getFileName());
    terminal.escrever (certo ? "> MIDI EXPORTADO: " + juce::String (faixa ? "FAIXA (32 COMPASSOS)" : "LOOP (4 COMPASSOS)")
                                   + " -> " + nome
                             : utf8 (u8"> MIDI NÃO GRAVADO: ") + nome);
    return certo;
}

int QuibadorEditor::cartaoNoCanvas (juce::Point<float> p)
{
    const auto r = planta::acordes.toFloat();
    if (! r.contains (p))
        return -1;
    // Four cards share the display's 414 units with three 8-unit gaps: (414 − 24) / 4 = 97.5 per
    // card, 105.5 per card and gap.
    const float largura = (r.getWidth() - 24.0f) / 4.0f;
    const int i = int ((p.x - r.getX()) / (largura + 8.0f));
    // A point 100 units in gives i = 0, but 100 > 97.5 lies in the gap, so -1. A point 110 in
    // gives i = 1 with 4.5 into the card, so 1.
    return i >= 0 && i < 4 && p.x - r.getX() - float (i) * (largura + 8.0f) <= largura ? i : -1;
}

void QuibadorEditor::mudarCartao (int i, int graus)
{
    // Card indices outside 0..3 and zero steps are ignored.
    if (i < 0 || i > 3 || graus == 0)
        return;
    processador.historico.registrar (utf8 (u8"PRÓPRIA"), [&] {
        // The first edit of a factory progression copies it into the custom degrees before
        // changing one, so the other three cards stay the same.
        if (! processador.propria.load())
            processador.progressaoDeFabrica();
        processador.definirGrauProprio (i, processador.grausProprios[i].load() + graus);
    });
    // cena is reread at once, so the terminal line names the new chords.
    lerCena();
    juce::StringArray nomes;
    for (const int grau : cena.grausProprios)
        nomes.add (nomeDoAcorde (grau, cena));
    terminal.escrever (utf8 (u8"> PRÓPRIA: ") + nomes.joinIntoString (" "));
}

juce::File QuibadorEditor::arquivoParaArrastar()
{
    // The same temporary folder and file name are used every time, so each drag overwrites the
    // previous file.
    const auto pasta = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quibador-24600");
    if (! pasta.createDirectory())
        return {};
    const auto arquivo = pasta.getChildFile ("quibador-loop.mid");
    // An empty File signals failure, which the drag code catches through existsAsFile.
    return exportarMidi (false, arquivo) ? arquivo : juce::File();
}

void QuibadorEditor::timerCallback()
{
    // The clock advances by a fixed 1/30 s per tick, not by the time that actually passed.
    avancar (1.0 / 30.0);
}

float QuibadorEditor::velocidadeChuva() const
{
    // Rain follows the tempo while playing (90 BPM gives 0.75) and runs at 0.55 when stopped;
    // during the intro it is 1.7 times faster.
    const float s = cena.tocando ? cena.bpm / 120.0f : 0.55f;
    const bool intro = abertura.isVisible() && cena.agora - abertura.inicio < Abertura::DURACAO;
    return intro ? s * 1.7f : s;
}

void QuibadorEditor::avancar (double dt)
{
    // The clock moves before lerCena, so the times it stamps on changes are the current frame's.
    cena.agora += dt;
    lerCena();
    // The groove changed (from the menu, the Standalone's strip, a restored project): the terminal says so.
    if (const auto g = processador.groove(); ! (g == grooveVisto))
    {
        // Only a change from the last groove seen produces a line, whatever made the change.
        grooveVisto = g;
        terminal.escrever ("> GROOVE: " + MenuGroove::descrever (g));
    }
    // Done before the events are drained, each tick.
    acompanharTomada();
    Evento evento;
    // Every queued event is consumed in the same tick.
    while (processador.lerEvento (evento))
        contar (evento);
    chuva.avancar (float (dt), velocidadeChuva());
    // Hidden, minimised, in a window that cannot be seen or wholly covered by others: the clock runs on,
    // nothing is drawn.
    if (vigia.naTela (*this))
        repaint();
}

void QuibadorEditor::lerCena()
{
    auto& p = processador;

    // A beat is a change onto step 0, 4, 8 or 12.
    const int32_t passo = p.passoAtual.load();
    // A beat is counted only on a change of step, so a step held across ticks counts once.
    // Negative steps are skipped. The test must come before cena.passoAtual is overwritten below.
    if (passo != cena.passoAtual && passo >= 0 && passo % 4 == 0)
    {
        cena.tBatida = cena.agora;
        ++cena.batidas;
    }

    cena.tocando = p.tocando.load();
    cena.bpm = p.bpm.load();
    cena.compasso = p.compasso.load();
    cena.passoAtual = passo;
    cena.passoMelodia = p.passoMelodia.load();
    cena.acorde = p.acorde.load();
    cena.secao = p.secao.load();
    cena.envMelodia = p.envMelodia.load();
    cena.nivel = p.nivel.load();
    cena.gravando = p.gravar.load();

    // Only the fact that a published counter changed matters, not its value. A kick raises
    // contBumbo, the next tick stamps tBumbo with the current time, and the lamps and flashes
    // decay from there.
    const auto contador = [this] (const std::atomic<int32_t>& publicado, int32_t& visto, double& tempo) {
        const int32_t valor = publicado.load();
        if (valor != visto)
        {
            visto = valor;
            tempo = cena.agora;
        }
    };
    contador (p.contBumbo, vistoBumbo, cena.tBumbo);
    contador (p.contCaixa, vistoCaixa, cena.tCaixa);
    contador (p.contBaixo, vistoBaixo, cena.tBaixo);
    contador (p.contArpejo, vistoArpejo, cena.tArpejo);
    contador (p.contMelodia, vistoMelodia, cena.tMelodia);
    contador (p.contGravado, vistoGravado, cena.tGravado);

    cena.passoGravado = p.passoGravado.load();

    // While a glitch is active and playing, its time is refreshed every tick.
    if (p.glitchAtivo.load() && cena.tocando)
        cena.tGlitch = cena.agora;

    cena.glitch = p.valores[quibador::P_GLITCH]->load();
    // Key, scale and progression are kept as selector indices, the form the drawing code indexes
    // tables with.
    cena.tom = quibador::indiceSeletor (p.valores[quibador::P_KEY]->load(), quibador::opcoes (quibador::P_KEY));
    cena.escala = quibador::indiceSeletor (p.valores[quibador::P_SCALE]->load(), quibador::opcoes (quibador::P_SCALE));
    cena.progressao = quibador::indiceSeletor (p.valores[quibador::P_PROGRESSAO]->load(), quibador::opcoes (quibador::P_PROGRESSAO));
    cena.propria = p.propria.load();
    for (int i = 0; i < 4; ++i)
        cena.grausProprios[i] = p.grausProprios[i].load();
}

void QuibadorEditor::contar (const Evento& evento)
{
    switch (evento.tipo)
    {
        case EVENTO_ACORDE:
            cena.tAcorde = cena.agora;
            terminal.escrever ("> ACORDE " + nomeDoAcorde (evento.a, cena) + "  [" + nomeDoAcorde (evento.a, cena, true)
                               + "]  COMPASSO " + juce::String (juce::int64 (evento.b) + 1));
            break;
        case EVENTO_NOTA:
            terminal.escrever ("> NOTA " + nomeNota (evento.a)
                               + (evento.a == evento.b ? juce::String (" OK") : " ORGANIZADA -> " + nomeNota (evento.b))
                               + (evento.c >= 0 ? " (PASSO " + juce::String (evento.c + 1) + ")" : juce::String()));
            break;
        case EVENTO_SECAO:
            // Section indices outside the table produce no line.
            if (evento.a >= 0 && evento.a < quibador::NUM_SECOES)
                terminal.escrever (utf8 (u8"> SEÇÃO: ") + utf8 (quibador::SECOES[evento.a].nome));
            break;
        case EVENTO_PLAY:
            terminal.escrever ("> PLAY  " + juce::String (evento.a) + " BPM  " + tomEEscala (cena));
            break;
        case EVENTO_STOP:
            terminal.escrever ("> PARADO. AGUARDANDO A DAW");
            break;
        case EVENTO_MAO:
            cena.tAcorde = cena.agora;
            // A negative a means the left hand released its chord; c is the degree the band now
            // plays.
            if (evento.a < 0)
                terminal.escrever (utf8 (u8"> MÃO ESQUERDA SOLTOU: A PROGRESSÃO VOLTA -> ") + nomeDoAcorde (evento.c, cena));
            else
            {
                char tocado[16];
                // The played chord's root comes from a modulo 12, and its quality is clamped into
                // the valid range before the name is built.
                quibador::nomeTocado ({ int8_t (evento.a % 12), quibador::Qualidade (juce::jlimit (0, quibador::NUM_QUALIDADES - 1, evento.b)) }, tocado);
                terminal.escrever (utf8 (u8"> MÃO ESQUERDA ") + utf8 (tocado) + " -> BANDA EM " + nomeDoAcorde (evento.c, cena)
                                   + "  [" + nomeDoAcorde (evento.c, cena, true) + "]");
            }
            break;
        case EVENTO_DIVISAO:
            terminal.escrever (utf8 (u8"> DIVISÃO NA TECLA ") + nomeNota (evento.a) + utf8 (u8": ABAIXO DELA, ACORDES"));
            break;
        case EVENTO_APRENDIDO:
            if (evento.a >= 0 && evento.a < quibador::NUM_PARAMS)
                terminal.escrever (utf8 (u8"> MIDI APRENDIDO: ") + nomeDoControle (evento.a, evento.b, evento.c));
            break;
        default:
            break;
    }
}

void QuibadorEditor::decretar()
{
    int numero = 0;
    // The decree's number is set inside the recorded change through the reference capture, and is
    // read afterwards for the line.
    processador.historico.registrar ("DECRETO", [&] { numero = processador.decretar(); });
    // Stamps the decree time, from which other parts of the view can animate.
    cena.tDecreto = cena.agora;
    terminal.escrever (utf8 (u8"> DECRETO Nº ") + juce::String (numero) + ": MELODIA NOVA EM " + tomEEscala (cena));
}

void QuibadorEditor::puxarFaixa()
{
    processador.historico.registrar ("PUXAR FAIXA", [&] { processador.puxarFaixa(); });
    // The program number is read after the pull, so the line names the program as it is after the
    // change.
    const int i = processador.getCurrentProgram();
    terminal.escrever ("> FAIXA PUXADA: " + ui::maiusculas (programas.itens[size_t (i)].second));
}

void QuibadorEditor::alternarGravar()
{
    // Recording on and off is not part of the history.
    processador.definirGravar (! processador.gravar.load());
    terminal.escrever (processador.gravar.load() ? juce::String ("> GRAVAR: O TECLADO ESCREVE NA MELODIA")
                                                 : utf8 (u8"> GRAVAR DESLIGADO: O TECLADO SÓ TOCA"));
}

void QuibadorEditor::colocar (juce::Component& filho, juce::Rectangle<int> noCanvas)
{
    // Each placement is recorded and the layout is redone at once, so a child has its bounds from
    // the moment it is added.
    disposicao.emplace_back (&filho, noCanvas);
    resized();
}

void QuibadorEditor::mostrar (juce::Component& filho, juce::Rectangle<int> noCanvas)
{
    colocar (filho, noCanvas);
    addAndMakeVisible (filho);
}

void QuibadorEditor::resized()
{
    // Every child sits at its design-canvas bounds, scaled as a whole by width / 1180.
    const auto transformacao = juce::AffineTransform::scale (float (getWidth()) / float (LARGURA));
    // Children keep their canvas bounds and get the scale as a transform: at width 826 the factor
    // is 0.7, so x = 100 is drawn at 70 pixels.
    for (auto& [filho, limites] : disposicao)
    {
        filho->setBounds (limites);
        filho->setTransform (transformacao);
    }
    // The compositor gets the layout again after every resize.
    compositor.definirPintura (disposicao);
}

void QuibadorEditor::comporQuadro (bool sim)
{
    compositor.compor (sim);
    compositor.definirPintura (disposicao);
    repaint();
}

namespace
{
void painel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& titulo)
{
    g.setColour (ui::vidro);
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (ui::verde.withAlpha (0.35f));
    // The border is inset by half a unit; max(0, …) keeps the size from going negative on tiny
    // rectangles.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f),
                            std::max (0.0f, r.getHeight() - 1.0f), 10.0f, 1.2f);
    g.setColour (ui::verde.withAlpha (0.8f));
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // A 14 × 2 tick in each of the four corners.
    for (const auto canto : { juce::Point<float> (x, y), { x + w - 14.0f, y }, { x, y + h - 2.0f }, { x + w - 14.0f, y + h - 2.0f } })
        g.fillRect (canto.x, canto.y, 14.0f, 2.0f);
    g.setColour (ui::vermelho);
    g.fillRect (x + 12.0f, y + 10.0f, 6.0f, 6.0f);
    g.setColour (ui::lima);
    g.setFont (ui::din (15.0f).withExtraKerningFactor (0.12f));
    g.drawText (titulo, juce::Rectangle<int> (int (x) + 24, int (y) + 4, 300, 18), juce::Justification::centredLeft, true);
}
} // namespace

// The panels' frames and titles and the step editor's column labels, in design units.
void QuibadorEditor::pintarPaineis (juce::Graphics& g)
{
    painel (g, planta::painelHarmonia.toFloat(), "HARMONIA");
    painel (g, planta::painelTerminal.toFloat(), "TERMINAL");
    painel (g, planta::painelMelodia.toFloat(), "MELODIA");
    painel (g, planta::painelMixer.toFloat(), "MIXER");
    painel (g, planta::painelSom.toFloat(), juce::String::fromUTF8 (u8"SOM  ·  CIBERNÉTICA"));

    g.setColour (ui::verde.withAlpha (0.8f));
    g.setFont (ui::din (13.0f));
    g.drawText ("NOTA", planta::rotuloNota, juce::Justification::centred, true);
    g.drawText ("OITAVA", planta::rotuloOitava, juce::Justification::centred, true);
    g.drawText ("LIGA", planta::rotuloLiga, juce::Justification::centred, true);
}

void QuibadorEditor::desenharPaineis (float escalaPixel)
{
    compositor.desenharPaineis (escalaPixel);
}

void QuibadorEditor::paint (juce::Graphics& g)
{
    // The background pulses with the kick, decaying over 0.12.
    compositor.pintar (g, cena.agora, cena.flash (cena.tBumbo, 0.12));
}

// --- The player's programs and the history -------------------------------------------------------------

namespace
{
constexpr const char* GRUPO_DO_USUARIO = "MEUS PROGRAMAS";

juce::String linhaComProblema (const juce::String& inicio, const juce::String& nome, programas::Problema problema)
{
    return inicio + ui::maiusculas (nome) + " (" + programas::descrever (problema) + ")";
}
} // namespace

void QuibadorEditor::atualizarProgramas()
{
    int ignorados = 0;
    // listar counts the files it could not read into ignorados.
    doUsuario = programas::listar (&ignorados);
    // Cut back to the factory items before the user items are appended, so repeated calls never
    // duplicate them.
    programas.itens.resize (size_t (quibador::NUM_PROGRAMAS));
    for (const auto& item : doUsuario)
        programas.itens.emplace_back (GRUPO_DO_USUARIO, item.programa.nome);
    // The remembered user program is forgotten when the list no longer reaches it.
    if (usuarioCarregado >= int (doUsuario.size()))
        usuarioCarregado = -1;
    if (ignorados > 0)
        terminal.escrever (utf8 (u8"> ARQUIVOS DE PROGRAMA ILEGÍVEIS IGNORADOS: ") + juce::String (ignorados));
    programas.repaint();
}

juce::PopupMenu QuibadorEditor::menuProgramas()
{
    juce::PopupMenu m;
    m.addItem (MENU_SALVAR, utf8 (u8"SALVAR PROGRAMA…"));
    m.addItem (MENU_IMPORTAR, utf8 (u8"IMPORTAR PROGRAMA…"));
    if (! doUsuario.empty())
    {
        m.addSectionHeader (GRUPO_DO_USUARIO);
        for (size_t i = 0; i < doUsuario.size(); ++i)
        {
            // Each program gets four consecutive ids, base plus action, which
            // escolherMenuProgramas decodes with / 4 and % 4: program 2 uses MENU_DO_USUARIO + 8
            // to + 11.
            const int base = MENU_DO_USUARIO + 4 * int (i);
            juce::PopupMenu sub;
            sub.addItem (base + CARREGAR, "CARREGAR (TIMBRE E FAIXA)");
            sub.addItem (base + RENOMEAR, utf8 (u8"RENOMEAR…"));
            sub.addItem (base + EXPORTAR, utf8 (u8"EXPORTAR…"));
            sub.addItem (base + APAGAR, "APAGAR");
            m.addSubMenu (doUsuario[i].programa.nome, sub);
        }
    }
    m.addSeparator();
    itensDoHistorico (m, processador.historico);
    return m;
}

void QuibadorEditor::pedirNome (const juce::String& titulo, const juce::String& inicial, std::function<void (const juce::String&)> feito)
{
    // The window is created with new and handed to enterModalState with deletion on dismissal.
    auto* janela = new juce::AlertWindow (titulo, "NOME DO PROGRAMA", juce::MessageBoxIconType::NoIcon, this);
    janela->addTextEditor ("nome", inicial);
    janela->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    janela->addButton ("CANCELAR", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<QuibadorEditor> eu (this);
    janela->enterModalState (true, juce::ModalCallbackFunction::create ([eu, janela, feito] (int r) {
                                 // OK returns 1 and Cancel 0. The name reaches feito only on OK,
                                 // and only while the editor still exists.
                                 if (r == 1 && eu != nullptr)
                                     feito (janela->getTextEditorContents ("nome"));
                             }),
                             true);
}

void QuibadorEditor::escolherMenuProgramas (int item)
{
    // Every branch that waits for a dialog captures this SafePointer instead of this.
    juce::Component::SafePointer<QuibadorEditor> eu (this);
    if (item == MENU_DESFAZER)
        desfazer();
    else if (item == MENU_REFAZER)
        refazer();
    else if (item == MENU_SALVAR)
        pedirNome (utf8 (u8"SALVAR PROGRAMA"), {}, [eu] (const juce::String& nome) {
            if (eu != nullptr)
                eu->salvarPrograma (nome);
        });
    else if (item == MENU_IMPORTAR)
    {
        seletorArquivo = std::make_unique<juce::FileChooser> ("IMPORTAR PROGRAMA", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                              juce::String ("*") + programas::EXTENSAO);
        seletorArquivo->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [eu] (const juce::FileChooser& seletor) {
                                         if (eu != nullptr && seletor.getResult() != juce::File())
                                             eu->importarPrograma (seletor.getResult());
                                     });
    }
    else if (item >= MENU_DO_USUARIO && (item - MENU_DO_USUARIO) / 4 < int (doUsuario.size()))
    {
        // The range test above ensures i is a valid index before decoding.
        const int i = (item - MENU_DO_USUARIO) / 4;
        const auto nome = doUsuario[size_t (i)].programa.nome;
        switch ((item - MENU_DO_USUARIO) % 4)
        {
            case CARREGAR:
                carregarProgramaDoUsuario (i);
                break;
            case RENOMEAR:
                pedirNome (utf8 (u8"RENOMEAR PROGRAMA"), nome, [eu, i] (const juce::String& novo) {
                    if (eu != nullptr)
                        eu->renomearPrograma (i, novo);
                });
                break;
            case APAGAR:
                juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "APAGAR PROGRAMA", ui::maiusculas (nome) + "?",
                                                    "APAGAR", "CANCELAR", this,
                                                    juce::ModalCallbackFunction::create ([eu, i] (int r) {
                                                        if (r == 1 && eu != nullptr)
                                                            eu->apagarPrograma (i);
                                                    }));
                break;
            case EXPORTAR:
                seletorArquivo = std::make_unique<juce::FileChooser> (
                    "EXPORTAR PROGRAMA", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (doUsuario[size_t (i)].arquivo.getFileName()),
                    juce::String ("*") + programas::EXTENSAO);
                seletorArquivo->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                                 | juce::FileBrowserComponent::warnAboutOverwriting,
                                             [eu, i] (const juce::FileChooser& seletor) {
                                                 const auto destino = seletor.getResult();
                                                 if (eu != nullptr && destino != juce::File())
                                                     eu->exportarPrograma (i, destino.hasFileExtension (programas::EXTENSAO) ? destino : destino.withFileExtension (programas::EXTENSAO));
                                             });
                break;
            default:
                break;
        }
    }
}

bool QuibadorEditor::salvarPrograma (const juce::String& nome)
{
    juce::File gravado;
    // Whether the file already existed is checked before saving, so the line can say the earlier
    // program was replaced.
    const bool existia = programas::pasta().getChildFile (programas::nomeDeArquivo (nome) + programas::EXTENSAO).existsAsFile();
    // The name is trimmed both in the saved program and in the line below.
    const auto problema = programas::salvar (processador.programaAtual (nome.trim()), &gravado);
    if (problema != programas::Problema::nenhum)
    {
        terminal.escrever (linhaComProblema (utf8 (u8"> PROGRAMA NÃO SALVO: "), nome, problema));
        return false;
    }
    terminal.escrever ("> PROGRAMA SALVO: " + ui::maiusculas (nome.trim()) + (existia ? " (NO LUGAR DO ANTERIOR)" : ""));
    atualizarProgramas();
    // The saved file, matched by path in the fresh list, becomes the selected program, and the
    // counter snapshot lets the selector show it.
    for (size_t i = 0; i < doUsuario.size(); ++i)
        if (doUsuario[i].arquivo == gravado)
        {
            usuarioCarregado = int (i);
            trocasVistas = processador.trocasDePrograma.load();
        }
    return true;
}

bool QuibadorEditor::carregarArquivoDePrograma (const juce::File& arquivo)
{
    programas::Programa programa;
    const auto problema = programas::ler (arquivo, programa);
    if (problema != programas::Problema::nenhum)
    {
        terminal.escrever (linhaComProblema (utf8 (u8"> PROGRAMA NÃO CARREGADO: "), arquivo.getFileName(), problema));
        return false;
    }
    // Loading runs inside the history, so it can be undone under the program's name.
    processador.historico.registrar ("PROGRAMA " + ui::maiusculas (programa.nome), [&] { processador.carregarPrograma (programa); });
    terminal.escrever ("> PROGRAMA CARREGADO: " + ui::maiusculas (programa.nome) + " (TIMBRE E FAIXA)");
    // Reset first; a file from outside the list, such as a dropped one, leaves nothing selected.
    usuarioCarregado = -1;
    for (size_t i = 0; i < doUsuario.size(); ++i)
        if (doUsuario[i].arquivo == arquivo)
        {
            usuarioCarregado = int (i);
            trocasVistas = processador.trocasDePrograma.load();
        }
    programas.repaint();
    return true;
}

bool QuibadorEditor::carregarProgramaDoUsuario (int i)
{
    // Rejects indices outside the current list.
    if (i < 0 || i >= int (doUsuario.size()))
        return false;
    // The file as it is now (another instance may have changed it).
    return carregarArquivoDePrograma (doUsuario[size_t (i)].arquivo);
}

bool QuibadorEditor::renomearPrograma (int i, const juce::String& novoNome)
{
    if (i < 0 || i >= int (doUsuario.size()))
        return false;
    const auto antigo = doUsuario[size_t (i)].programa.nome;
    const auto problema = programas::renomear (doUsuario[size_t (i)].arquivo, novoNome);
    if (problema != programas::Problema::nenhum)
    {
        terminal.escrever (linhaComProblema (utf8 (u8"> PROGRAMA NÃO RENOMEADO: "), antigo, problema));
        return false;
    }
    terminal.escrever ("> PROGRAMA RENOMEADO: " + ui::maiusculas (antigo) + " -> " + ui::maiusculas (novoNome.trim()));
    // The list is reread after renaming, and the selection is cleared.
    usuarioCarregado = -1;
    atualizarProgramas();
    return true;
}

bool QuibadorEditor::apagarPrograma (int i)
{
    if (i < 0 || i >= int (doUsuario.size()))
        return false;
    const auto nome = doUsuario[size_t (i)].programa.nome;
    const auto problema = programas::apagar (doUsuario[size_t (i)].arquivo);
    if (problema != programas::Problema::nenhum)
    {
        terminal.escrever (linhaComProblema (utf8 (u8"> PROGRAMA NÃO APAGADO: "), nome, problema));
        return false;
    }
    terminal.escrever ("> PROGRAMA APAGADO: " + ui::maiusculas (nome));
    // Cleared before rereading the list, so the selection cannot point at a shifted entry.
    usuarioCarregado = -1;
    atualizarProgramas();
    return true;
}

bool QuibadorEditor::exportarPrograma (int i, const juce::File& destino)
{
    if (i < 0 || i >= int (doUsuario.size()))
        return false;
    const auto nome = doUsuario[size_t (i)].programa.nome;
    const auto problema = programas::exportar (doUsuario[size_t (i)].arquivo, destino);
    if (problema != programas::Problema::nenhum)
    {
        terminal.escrever (linhaComProblema (utf8 (u8"> PROGRAMA NÃO EXPORTADO: "), nome, problema));
        return false;
    }
    terminal.escrever ("> PROGRAMA EXPORTADO: " + ui::maiusculas (nome) + " -> " + ui::maiusculas (destino.getFileName()));
    return true;
}

bool QuibadorEditor::importarPrograma (const juce::File& origem)
{
    juce::File gravado;
    // gravado receives the path the imported copy was written to.
    const auto problema = programas::importar (origem, &gravado);
    if (problema != programas::Problema::nenhum)
    {
        terminal.escrever (linhaComProblema (utf8 (u8"> PROGRAMA NÃO IMPORTADO: "), origem.getFileName(), problema));
        return false;
    }
    atualizarProgramas();
    // The line names the program as read back from the copied file.
    for (const auto& item : doUsuario)
        if (item.arquivo == gravado)
            terminal.escrever ("> PROGRAMA IMPORTADO: " + ui::maiusculas (item.programa.nome));
    return true;
}

bool QuibadorEditor::desfazer()
{
    auto& h = processador.historico;
    // The name is read before undoing, since afterwards the history names another step.
    const auto nome = h.nomeDesfazer();
    if (! h.desfazer())
    {
        terminal.escrever ("> NADA A DESFAZER");
        return false;
    }
    terminal.escrever ("> DESFEITO: " + ui::maiusculas (nome));
    usuarioCarregado = -1; // the selector shows the program number again
    repaint();
    return true;
}

bool QuibadorEditor::refazer()
{
    auto& h = processador.historico;
    // As with undo, the name is taken before the step is redone.
    const auto nome = h.nomeRefazer();
    if (! h.refazer())
    {
        terminal.escrever ("> NADA A REFAZER");
        return false;
    }
    terminal.escrever ("> REFEITO: " + ui::maiusculas (nome));
    usuarioCarregado = -1;
    repaint();
    return true;
}

bool QuibadorEditor::keyPressed (const juce::KeyPress& tecla)
{
    const auto mods = tecla.getModifiers();
    // Only Command/Ctrl shortcuts without Alt are handled; everything else goes on to other
    // handlers.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;
    // Upper-cased so that the letter compares the same with or without Shift.
    const int codigo = juce::CharacterFunctions::toUpperCase (juce::juce_wchar (tecla.getKeyCode()));
    // Ctrl+Z undoes; Shift+Ctrl+Z and Ctrl+Y redo. true is returned only for these.
    if (codigo == 'Z' && ! mods.isShiftDown())
        desfazer();
    else if ((codigo == 'Z' && mods.isShiftDown()) || (codigo == 'Y' && ! mods.isShiftDown()))
        refazer();
    else
        return false;
    return true;
}

bool QuibadorEditor::isInterestedInFileDrag (const juce::StringArray& arquivos)
{
    // Exactly one file with the program extension is accepted.
    return arquivos.size() == 1 && juce::File (arquivos[0]).hasFileExtension (programas::EXTENSAO);
}

void QuibadorEditor::filesDropped (const juce::StringArray& arquivos, int, int)
{
    // Only the first file is loaded.
    if (! arquivos.isEmpty())
        carregarArquivoDePrograma (juce::File (arquivos[0]));
}

// A recording take (the processor says when one began, and keeps the melody from before it) is one step,
// concluded when the host stops or recording is switched off.
void QuibadorEditor::acompanharTomada()
{
    auto& h = processador.historico;
    const int32_t tomadas = processador.tomadas.load();
    // A new take closes the previous take's step, then opens a new one from a snapshot whose steps
    // are replaced by the melody from before the take, so undoing the take brings that melody
    // back.
    if (tomadas != tomadasVistas)
    {
        h.concluir (Historico::TOMADA, utf8 (u8"GRAVAÇÃO"));
        tomadasVistas = tomadas;
        auto antes = h.fotografar();
        for (int i = 0; i < quibador::NUM_PASSOS; ++i)
            antes.passos[i] = processador.passosAntesDaTomada[i].load();
        h.comecar (Historico::TOMADA, antes);
    }
    else if (h.aberto (Historico::TOMADA) && ! (processador.tocando.load() && processador.gravar.load()))
    {
        // An open take is closed once playback or recording stops.
        h.concluir (Historico::TOMADA, utf8 (u8"GRAVAÇÃO"));
    }
}
