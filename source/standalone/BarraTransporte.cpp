/*
 * The standalone window's transport bar acts on a Reprodutor. It holds play/stop, back to start,
 * the tempo box, the position and section readouts, the JACK transport, MIDI clock and Link
 * switches, the groove menu and the audio/MIDI settings button. Clicks call the player and then
 * atualizar. atualizar reads all shown state back from the player, so the controls also reflect
 * changes made elsewhere; the constructor runs it once before starting a 30 Hz timer. One
 * look-and-feel owned by the bar colours every child.
 */
#include "BarraTransporte.h"

#include "../editor/MenuGroove.h"
#include "../engine/Padroes.h"
#include "../scenes/Ui.h"
#include "../theory/Seletor.h"

#include <cmath>

BarraTransporte::BarraTransporte (Reprodutor& r) : reprodutor (r)
{
    visual.setColour (juce::TextButton::buttonColourId, ui::verdeEscuro);
    visual.setColour (juce::TextButton::buttonOnColourId, ui::verde);
    visual.setColour (juce::TextButton::textColourOffId, ui::verde);
    visual.setColour (juce::TextButton::textColourOnId, ui::preto);
    visual.setColour (juce::ComboBox::outlineColourId, ui::verde.withAlpha (0.5f));
    visual.setColour (juce::Slider::textBoxTextColourId, ui::lima);
    visual.setColour (juce::Slider::textBoxBackgroundColourId, ui::preto);
    visual.setColour (juce::Slider::textBoxOutlineColourId, ui::verde.withAlpha (0.5f));
    visual.setColour (juce::Label::textColourId, ui::lima);
    visual.setColour (juce::ToggleButton::textColourId, ui::verde);
    visual.setColour (juce::ToggleButton::tickColourId, ui::verde);
    visual.setColour (juce::ToggleButton::tickDisabledColourId, ui::verde.withAlpha (0.4f));
    visual.setColour (juce::TextEditor::backgroundColourId, ui::preto);
    visual.setColour (juce::TextEditor::textColourId, ui::lima);
    visual.setColour (juce::TextEditor::highlightColourId, ui::verde.withAlpha (0.4f));
    // The bar's children take these colours from it; the destructor detaches the look-and-feel
    // before the member holding it is destroyed.
    setLookAndFeel (&visual);

    // The space bar belongs to the window (play/stop): the buttons do not take the keyboard focus.
    for (auto* botao : { &tocar, &inicio, &ajustes, &groove })
    {
        botao->setWantsKeyboardFocus (false);
        addAndMakeVisible (botao);
    }
    // The switches give up the keyboard focus for the same reason, but they are made visible
    // further down.
    for (auto* chave : { &seguirJack, &relogioEntra, &relogioSai, &link })
        chave->setWantsKeyboardFocus (false);

    tocar.setButtonText ("TOCAR");
    tocar.setTooltip ("Tocar / parar (barra de espaço)");
    // Refreshes at once, so the button's label follows the click.
    tocar.onClick = [this] { reprodutor.alternar(); atualizar(); };
    inicio.setButtonText (juce::String::fromUTF8 (u8"INÍCIO"));
    inicio.setTooltip ("Voltar ao compasso 1");
    inicio.onClick = [this] { reprodutor.voltarAoInicio(); atualizar(); };
    ajustes.setButtonText (juce::String::fromUTF8 (u8"ÁUDIO/MIDI"));
    ajustes.onClick = [this] { reprodutor.mostrarAjustes(); };
    groove.setTooltip ("Swing e sentir das partes");
    groove.onClick = [this] {
        // The menu answers asynchronously and the bar may be gone by then; the SafePointer turns a
        // late choice into nothing.
        juce::Component::SafePointer<BarraTransporte> eu (this);
        MenuGroove::criar (reprodutor.processador(), PRIMEIRO_GROOVE)
            .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&groove), [eu] (int item) {
                if (eu != nullptr)
                    eu->escolherGroove (item);
            });
    };

    tempo.setSliderStyle (juce::Slider::IncDecButtons);
    tempo.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_AutoDirection);
    tempo.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 86, ALTURA - 14);
    // Whole BPM between the clock's limits.
    tempo.setRange (Relogio::TEMPO_MIN, Relogio::TEMPO_MAX, 1.0);
    tempo.setTextValueSuffix (" BPM");
    // Set without notification, so building the bar sends no tempo to the player.
    tempo.setValue (reprodutor.relogio().tempoPedido(), juce::dontSendNotification);
    tempo.onValueChange = [this] { reprodutor.definirTempo (tempo.getValue()); };
    addAndMakeVisible (tempo);

    posicao.setFont (ui::mono (24.0f));
    posicao.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (posicao);
    secao.setFont (ui::din (20.0f));
    secao.setColour (juce::Label::textColourId, ui::verde);
    addAndMakeVisible (secao);

    seguirJack.setButtonText ("SEGUIR TRANSPORTE JACK");
    seguirJack.setToggleState (reprodutor.seguindoJack(), juce::dontSendNotification);
    seguirJack.onClick = [this] { reprodutor.seguirJack (seguirJack.getToggleState()); };
    addAndMakeVisible (seguirJack);
    relogioEntra.setButtonText ("CLOCK IN");
    relogioEntra.setTooltip (juce::String::fromUTF8 (u8"Seguir o clock MIDI que entra em \"Quibador 24600 clock:clock_in\" (JACK)"));
    relogioEntra.onClick = [this] { reprodutor.seguirRelogioMidi (relogioEntra.getToggleState()); atualizar(); };
    addAndMakeVisible (relogioEntra);
    relogioSai.setButtonText ("CLOCK OUT");
    relogioSai.setTooltip (juce::String::fromUTF8 (u8"Mandar o transporte como clock MIDI por \"Quibador 24600 clock:clock_out\" (JACK)"));
    relogioSai.onClick = [this] { reprodutor.enviarRelogioMidi (relogioSai.getToggleState()); };
    addAndMakeVisible (relogioSai);
    link.setButtonText ("LINK");
    link.setTooltip (juce::String::fromUTF8 (u8"Entrar na sessão Link da rede: tempo, fase do compasso e tocar/parar em comum"));
    link.onClick = [this] { reprodutor.seguirLink (link.getToggleState()); atualizar(); };
    addAndMakeVisible (link);
    pares.setFont (juce::Font (12.0f));
    pares.setColour (juce::Label::textColourId, ui::verde);
    addAndMakeVisible (pares);

    atualizar();
    startTimerHz (30);
}

BarraTransporte::~BarraTransporte() { setLookAndFeel (nullptr); }

void BarraTransporte::escolherGroove (int item)
{
    auto& p = reprodutor.processador();
    // The choice is registered in the processor's history under "GROOVE"; the bar refreshes only
    // when registrar returns true.
    if (p.historico.registrar ("GROOVE", [&] { MenuGroove::escolher (p, item, PRIMEIRO_GROOVE); }))
        atualizar();
}

void BarraTransporte::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF04100A));
    g.setColour (ui::verde.withAlpha (0.35f));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void BarraTransporte::resized()
{
    // Fixed widths go on both sides. From the left come play, start and tempo; from the right edge
    // inward come settings, groove, JACK, the clock pair and the Link pair. Position and section
    // share what is left, and the section may get no width at all on a narrow bar.
    auto r = getLocalBounds().reduced (8, 6);
    tocar.setBounds (r.removeFromLeft (96));
    r.removeFromLeft (6);
    inicio.setBounds (r.removeFromLeft (86));
    r.removeFromLeft (12);
    tempo.setBounds (r.removeFromLeft (150));
    ajustes.setBounds (r.removeFromRight (110));
    r.removeFromRight (12);
    groove.setBounds (r.removeFromRight (120));
    r.removeFromRight (12);
    seguirJack.setBounds (r.removeFromRight (200));
    r.removeFromRight (8);
    // The MIDI clock's switches, one over the other.
    auto relogio = r.removeFromRight (96);
    relogioEntra.setBounds (relogio.removeFromTop (relogio.getHeight() / 2));
    relogioSai.setBounds (relogio);
    r.removeFromRight (4);
    // Link, its peers under it.
    auto sessao = r.removeFromRight (72);
    link.setBounds (sessao.removeFromTop (sessao.getHeight() / 2));
    pares.setBounds (sessao);
    posicao.setBounds (r.removeFromLeft (90));
    r.removeFromLeft (8);
    secao.setBounds (r);
}

void BarraTransporte::atualizar()
{
    // JACK is checked first, so the enabled states below match its current availability.
    reprodutor.verificarJack();
    auto& relogio = reprodutor.relogio();
    const bool tocando = relogio.tocando();
    tocar.setButtonText (tocando ? "PARAR" : "TOCAR");
    tocar.setToggleState (tocando, juce::dontSendNotification);

    const bool jack = reprodutor.jackDisponivel();
    seguirJack.setEnabled (jack);
    seguirJack.setToggleState (reprodutor.seguindoJack(), juce::dontSendNotification);
    relogioEntra.setEnabled (jack);
    relogioEntra.setToggleState (reprodutor.seguindoRelogioMidi(), juce::dontSendNotification);
    relogioSai.setEnabled (jack);
    relogioSai.setToggleState (reprodutor.enviandoRelogioMidi(), juce::dontSendNotification);
    link.setToggleState (reprodutor.seguindoLink(), juce::dontSendNotification);
    const int n = reprodutor.paresLink();
    // Peers are shown only during a Link session, as "1 PAR" or, for example, "3 PARES".
    pares.setText (reprodutor.seguindoLink() ? juce::String (n) + (n == 1 ? " PAR" : " PARES") : juce::String(),
                   juce::dontSendNotification);

    // Following a JACK timebase master or an incoming clock, the tempo is theirs: shown, not edited. In a
    // Link session it is everyone's: shown, and edited (the change goes to the session).
    const bool tempoDeFora = (jack && reprodutor.seguindoJack() && relogio.tempo() != relogio.tempoPedido())
                             || (reprodutor.tempoDoRelogioMidi() > 0.0 && ! reprodutor.seguindoLink());
    tempo.setEnabled (! tempoDeFora);
    // The value is not overwritten while the user drags it or types into its text box.
    if (! tempo.isMouseButtonDown (true) && ! tempo.isParentOf (juce::Component::getCurrentlyFocusedComponent()))
        tempo.setValue (tempoDeFora || reprodutor.seguindoLink() ? relogio.tempo() : relogio.tempoPedido(),
                        juce::dontSendNotification);

    posicao.setText (compassoBatida (relogio.ppq()), juce::dontSendNotification);

    const auto g = reprodutor.processador().groove();
    // Swing as a percentage, for example 0.56 gives "GROOVE 56 %", followed by the feel's name
    // when sentir is above 0.
    groove.setButtonText ("GROOVE " + juce::String (std::lround (g.swing * 100.0f)) + " %"
                          + (g.sentir > 0 ? " " + juce::String::fromUTF8 (quibador::NOMES_SENTIR[g.sentir]) : juce::String()));

    // The section the song is in: the processor's while it plays; stopped, the one the position falls in.
    auto& p = reprodutor.processador();
    // "LOOP" stays when the arrangement setting is not a full song.
    juce::String nome = "LOOP";
    if (quibador::arranjoFaixa (p.valores[quibador::P_ARRANJO]->load()))
    {
        int s = tocando ? p.secao.load() : -1;
        if (s < 0)
            s = quibador::secaoDoCompasso (int (std::fmod (std::floor (std::max (relogio.ppq(), 0.0) / 4.0), 32.0)));
        // Clamping keeps the index inside SECOES.
        nome = juce::String::fromUTF8 (quibador::SECOES[std::clamp (s, 0, quibador::NUM_SECOES - 1)].nome);
    }
    secao.setText (nome, juce::dontSendNotification);
}
