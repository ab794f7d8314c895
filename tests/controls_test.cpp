/*
 * Drives the plug-in editor's controls through direct mouse calls and repaints, then checks
 * parameter values, host gesture callbacks, terminal log lines and pixel colours. Each test builds
 * its own QuibadorEditor over the fixture's processador. Gestos counts the begin, end and change
 * callbacks the processor sends to its listeners, and clicar presses and releases at one point.
 * Knob, Lampada, Navegador and the decree button with its halo are checked both for their place in
 * the editor and for what they paint. A last test, without the fixture, checks Medidor's static
 * mapping from level to fill.
 */
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"

using namespace quibador;

namespace
{
// A press and a release at the same point with no drag between them, in the component's own
// coordinates; this is how the tests below hit selector arrows and buttons.
void clicar (juce::Component& c, float x, float y)
{
    c.mouseDown (rato (c, { x, y }, { x, y }));
    c.mouseUp (rato (c, { x, y }, { x, y }));
}

// Records the gestures a host would see.
struct Gestos : juce::AudioProcessorListener
{
    // Tests attach this listener only around the mouse calls, so parameter changes made while
    // setting up are not counted.
    int inicios = 0, fins = 0, mudancas = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++mudancas; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++inicios; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }
    // audioProcessorChanged is pure virtual in juce::AudioProcessorListener, so it has to be
    // overridden even though nothing here counts it.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

class Controls : public PluginFixture
{
protected:
    // Base classes are constructed before members, so processador already exists when this
    // initializer builds the editor over it.
    std::unique_ptr<QuibadorEditor> editor = std::make_unique<QuibadorEditor> (processador);
    // The text of the newest line in the current terminal's log, which is the line written by the
    // action just performed.
    juce::String ultima() const { return editor->terminalAtual().registro.back().texto; }
};

TEST_F (Controls, KnobDragsChangeTheirParameterInsideAGesture)
{
    auto& k = editor->knob (P_DRIVE);
    EXPECT_EQ (k.rotulo, "DRIVE");
    EXPECT_EQ (k.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (k.getTextBoxPosition(), juce::Slider::NoTextBox);
    const float antes = valor (P_DRIVE);
    Gestos gestos;
    processador.addListener (&gestos);
    const juce::Point<float> centro (38.0f, 27.0f);
    k.mouseDown (rato (k, centro, centro));
    // The pointer moves to 60 px above the press point. With RotaryHorizontalVerticalDrag, upward
    // motion raises the value.
    k.mouseDrag (rato (k, centro.translated (0.0f, -60.0f), centro));
    k.mouseUp (rato (k, centro.translated (0.0f, -60.0f), centro));
    processador.removeListener (&gestos);
    EXPECT_GT (valor (P_DRIVE), antes + 0.05f) << "dragging up turns it up";
    // The whole drag must be reported as exactly one begin and one end, with changes between them.
    EXPECT_EQ (gestos.inicios, 1);
    EXPECT_EQ (gestos.fins, 1);
    EXPECT_GT (gestos.mudancas, 0);

    // the parameter moves the knob too
    parametro (P_VOLUME, 0.25f);
    // Setting the parameter from outside must move the knob. The knob's value uses the same 0..1
    // scale as parametro's argument.
    EXPECT_NEAR (editor->knob (P_VOLUME).getValue(), 0.25, 1e-6);
    EXPECT_EQ (editor->knob (P_ESPACO).rotulo, juce::String::fromUTF8 (u8"ESPAÇO"));
    // P_PAD has a light function and P_BRILHO has none.
    EXPECT_TRUE (bool (editor->knob (P_PAD).luz));
    EXPECT_FALSE (bool (editor->knob (P_BRILHO).luz));
}

TEST_F (Controls, KnobScaleLightsUpToTheValue)
{
    auto& k = editor->knob (P_BRILHO);
    // Recomputes the scale's geometry for a 76 by 66 knob whose dial leaves 16 px at the bottom:
    // radius min(50, 76) / 2 = 25, centre (38, 25).
    const float r = std::min (66.0f - 16.0f, 76.0f) / 2.0f;
    const juce::Point<float> c (38.0f, (66.0f - 16.0f) / 2.0f);
    const auto ponto = [&] (int i) {
        // Dots i = 0..20 span 4.7 rad starting at -2.35 rad, with angle 0 pointing straight up, so
        // i = 10 is at the top. Each dot is sampled at 0.9 of the radius, 22.5 px. For example, i
        // = 0 gives (38 - 16.0, 25 + 15.8), which rounds to (22, 41).
        const float a = 4.7f * float (i) / 20.0f - 2.35f;
        return juce::Point<int> (juce::roundToInt (c.x + 0.9f * r * std::sin (a)), juce::roundToInt (c.y - 0.9f * r * std::cos (a)));
    };
    parametro (P_BRILHO, 0.0f);
    auto img = pintar (k);
    EXPECT_LT (img.getPixelAt (ponto (0).x, ponto (0).y).getGreen(), 80) << "at the minimum no dot is lit";
    parametro (P_BRILHO, 1.0f);
    img = pintar (k);
    EXPECT_GT (img.getPixelAt (ponto (0).x, ponto (0).y).getGreen(), 150);
    const auto vermelho = img.getPixelAt (ponto (20).x, ponto (20).y);
    EXPECT_GT (vermelho.getRed(), 150);
    EXPECT_LT (vermelho.getGreen(), 100) << "the last three dots are red";
}

TEST_F (Controls, LampsLightOverTheirKnobsWhichStaySteady)
{
    // Each level knob's lamp is a component of its own over the knob: it lights with its instrument while
    // the knob's own picture stays the same, and it leaves the knob's clicks to the knob.
    for (int i = 0; i < 5; ++i)
    {
        auto& k = editor->knob (i);
        auto& lampada = editor->lampada (i);
        // ASSERT ends the test at the first level knob without a light, because the lamp checks
        // below assume one exists.
        ASSERT_TRUE (bool (k.luz)) << i;
        EXPECT_EQ (lampada.getParentComponent(), editor.get());
        // A child with a higher index paints above the children before it.
        EXPECT_GT (editor->getIndexOfChildComponent (&lampada), editor->getIndexOfChildComponent (&k)) << "drawn over its knob";
        EXPECT_EQ (lampada.getBounds(), lampada.lugar());
        EXPECT_TRUE (k.getBounds().contains (lampada.getBounds())) << i;
        // centroDaLuz is in knob coordinates. Adding the knob's position puts it in the editor's
        // coordinates, where the lamp's bounds are.
        const auto centro = k.centroDaLuz() + k.getPosition().toFloat();
        EXPECT_TRUE (lampada.getBounds().toFloat().contains (centro)) << i;
        bool clica = true, filhosClicam = true;
        // The call writes through both references. Starting them at true means a false reading
        // came from the lamp.
        lampada.getInterceptsMouseClicks (clica, filhosClicam);
        EXPECT_FALSE (clica) << i;
    }

    // A knob and its lamp on their own, the lamp at its place over the knob, for light levels.
    Knob k;
    // The knob sits away from the origin, so the coordinate conversion below works with a real
    // offset.
    k.setBounds (30, 20, 76, 66);
    float nivel = 0.0f;
    // luz captures nivel by reference, so changing nivel changes what the next paint shows without
    // touching the knob.
    k.luz = [&nivel] { return nivel; };
    Lampada lampada (k);
    lampada.setBounds (lampada.lugar());
    // Converts the knob-local light centre into lamp-local pixels: add the knob's position, then
    // subtract the lamp's.
    const auto centro = (k.centroDaLuz() + (k.getPosition() - lampada.getPosition()).toFloat()).toInt();
    const auto bulbo = [&] { return pintar (lampada).getPixelAt (centro.x, centro.y).getPixelARGB(); }; // premultiplied
    const auto corpo = pintar (k);
    const auto apagada = bulbo();
    nivel = 1.0f;
    const auto acesa = bulbo();
    EXPECT_TRUE (iguais (pintar (k), corpo)) << "the knob draws the same whatever its lamp shows";
    EXPECT_GT (acesa.getGreen(), apagada.getGreen() + 60);
    EXPECT_GT (acesa.getAlpha(), apagada.getAlpha() + 100);
    EXPECT_GT (acesa.getRed(), 100) << "lit, the bulb turns towards white";
    EXPECT_LT (apagada.getRed(), 60);

    // Without a light function it draws nothing.
    k.luz = nullptr;
    // With no light function, every pixel must stay transparent. ASSERT inside the loop stops at
    // the first pixel that isn't.
    const auto vazia = pintar (lampada);
    for (int y = 0; y < vazia.getHeight(); ++y)
        for (int x = 0; x < vazia.getWidth(); ++x)
            ASSERT_EQ (vazia.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (Controls, TheDecreeButtonsHaloBreathesUnderItWhichStaysSteady)
{
    auto& botao = editor->botaoDecreto();
    auto& halo = editor->haloDoDecreto();
    EXPECT_EQ (halo.getBounds(), botao.getBounds());
    // The halo's index is exactly one below the button's, so it paints directly beneath it.
    EXPECT_EQ (editor->getIndexOfChildComponent (&halo) + 1, editor->getIndexOfChildComponent (&botao)) << "right under its button";
    bool clica = true, filhosClicam = true;
    halo.getInterceptsMouseClicks (clica, filhosClicam);
    EXPECT_FALSE (clica);

    // Over half a second the halo breathes and the button itself draws the same.
    const auto corpo = pintar (botao);
    const auto antes = pintar (halo);
    // Fifteen steps of 1/30 s make half a second of animation.
    for (int i = 0; i < 15; ++i)
        editor->avancar (1.0 / 30.0);
    EXPECT_TRUE (iguais (pintar (botao), corpo));
    EXPECT_FALSE (iguais (pintar (halo), antes));
    // On its own (no halo under it), a pulsing button draws its halo itself.
    botao.haloAParte = false;
    EXPECT_FALSE (iguais (pintar (botao), corpo));
    botao.haloAParte = true;
}

TEST_F (Controls, SelectorArrowsWrapAndWriteTheirLine)
{
    auto& s = editor->seletorEscala();
    // The wrap arithmetic below depends on there being nine items, 0..8 over the parameter's 0..1
    // range.
    ASSERT_EQ (s.itens.size(), 9u);
    const float w = float (s.getWidth());
    parametro (P_SCALE, 0.0f);
    Gestos gestos;
    processador.addListener (&gestos);
    // x = 5 hits the left arrow and w - 5 the right arrow. Going left from item 0 wraps to item 8,
    // which writes 1.0.
    clicar (s, 5.0f, 20.0f); // left arrow from the first item
    processador.removeListener (&gestos);
    EXPECT_EQ (valor (P_SCALE), 1.0f);
    EXPECT_EQ (s.atual(), 8);
    EXPECT_EQ (ultima(), juce::String::fromUTF8 (u8"> ESCALA: MIXOLÍDIA"));
    EXPECT_EQ (gestos.inicios, 1);
    EXPECT_EQ (gestos.fins, 1);
    clicar (s, w - 5.0f, 20.0f); // right arrow from the last item
    EXPECT_EQ (valor (P_SCALE), 0.0f);
    parametro (P_SCALE, 0.5f);
    // 0.5 × 8 = 4, so a right click from here moves to item 5, whose name is logged.
    EXPECT_EQ (s.atual(), 4);
    clicar (s, w - 5.0f, 20.0f);
    EXPECT_EQ (ultima(), juce::String::fromUTF8 (u8"> ESCALA: FRÍGIA DOMINANTE"));
    // 0.55 × 8 = 4.4, which is still item 4.
    parametro (P_SCALE, 0.55f);
    EXPECT_EQ (s.atual(), 4);

    auto& programas = editor->seletorProgramas();
    // Right from program 0 gives 1. Then two left clicks go 1 → 0 → 12, wrapping over the thirteen
    // programs.
    clicar (programas, float (programas.getWidth()) - 5.0f, 20.0f);
    EXPECT_EQ (processador.getCurrentProgram(), 1);
    EXPECT_EQ (ultima(), juce::String::fromUTF8 (u8"> SOM PRONTO: Neon Planalto (SÓ O TIMBRE)"));
    clicar (programas, 5.0f, 20.0f);
    clicar (programas, 5.0f, 20.0f);
    EXPECT_EQ (processador.getCurrentProgram(), 12);
}

TEST_F (Controls, MenusListTheirGroupsAndItems)
{
    // The iterator is built without recursion, so only top-level items are seen. It collects
    // section header texts and counts the other items and the ticked ones among them.
    const auto cabecalhos = [] (const juce::PopupMenu& m) {
        juce::StringArray grupos;
        int itens = 0, marcados = 0;
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                grupos.add (item.text);
            else
            {
                ++itens;
                marcados += item.isTicked ? 1 : 0;
            }
        }
        return std::tuple { grupos, itens, marcados };
    };
    // Exactly one item should be ticked: the current program.
    processador.setCurrentProgram (5);
    auto [grupos, itens, marcados] = cabecalhos (editor->seletorProgramas().menu());
    EXPECT_EQ (grupos, juce::StringArray ({ "SOM PRONTO", "Synthwave", "Darkwave", "Cyberpunk", "Pesado" }));
    EXPECT_EQ (itens, 13);
    EXPECT_EQ (marcados, 1);
    std::tie (grupos, itens, marcados) = cabecalhos (editor->seletorIma().menu());
    EXPECT_EQ (grupos, juce::StringArray (juce::String::fromUTF8 (u8"Ímã de acorde")));
    EXPECT_EQ (itens, 3);

    // an index outside the items shows "-"
    Navegador vazio;
    vazio.itens = { { "G", "a" } };
    // atual points past the single item; painting must cope with that.
    vazio.atual = [] { return 7; };
    vazio.setSize (120, 48);
    EXPECT_NO_THROW (pintar (vazio));
}

TEST_F (Controls, ButtonsActOnThePress)
{
    editor->avancar (1.0 / 30.0);
    // One frame first gives the scene a time. The flag is cleared so that a true value afterwards
    // can only come from the press.
    processador.passosNovos = false;
    auto& decreto = editor->botaoDecreto();
    // Only mouseDown is sent: the button must act on the press, without a release.
    decreto.mouseDown (rato (decreto, { 200.0f, 50.0f }, { 200.0f, 50.0f }));
    EXPECT_TRUE (processador.passosNovos.load());
    EXPECT_TRUE (ultima().startsWith (juce::String::fromUTF8 (u8"> DECRETO Nº ")));
    EXPECT_EQ (editor->cenaAtual().tDecreto, editor->cenaAtual().agora);

    processador.setCurrentProgram (7);
    clicar (editor->botaoPuxar(), 10.0f, 10.0f);
    EXPECT_EQ (ultima(), "> FAIXA PUXADA: COMPANHEIRO.EXE");
    // 5/11 is step 5 of a 0..11 range.
    EXPECT_EQ (valor (P_KEY), 5.0f / 11.0f);

    auto& gravar = editor->botaoGravar();
    // The button starts lit. Each click toggles both processador.gravar and the light, and each
    // toggle writes one log line.
    EXPECT_TRUE (gravar.aceso());
    clicar (gravar, 10.0f, 10.0f);
    EXPECT_FALSE (processador.gravar.load());
    EXPECT_FALSE (gravar.aceso());
    clicar (gravar, 10.0f, 10.0f);
    EXPECT_TRUE (processador.gravar.load());
    const auto& r = editor->terminalAtual().registro;
    EXPECT_EQ (r[r.size() - 2].texto, juce::String::fromUTF8 (u8"> GRAVAR DESLIGADO: O TECLADO SÓ TOCA"));
    EXPECT_EQ (r.back().texto, "> GRAVAR: O TECLADO ESCREVE NA MELODIA");
}

TEST (Meter, SegmentsFollowTheLevelInDecibels)
{
    // Zero, negative and very small levels, down to -48 dB (about 0.00398), fill nothing. 0 dB and
    // above fill everything. -24 dB fills half, which fits a fill that is linear in decibels
    // between -48 and 0 dB.
    EXPECT_EQ (Medidor::preenchimento (0.0f), 0.0f);
    EXPECT_EQ (Medidor::preenchimento (-1.0f), 0.0f);
    EXPECT_EQ (Medidor::preenchimento (std::pow (10.0f, -48.0f / 20.0f)), 0.0f);
    EXPECT_EQ (Medidor::preenchimento (1e-9f), 0.0f);
    EXPECT_FLOAT_EQ (Medidor::preenchimento (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (Medidor::preenchimento (2.0f), 1.0f);
    EXPECT_NEAR (Medidor::preenchimento (std::pow (10.0f, -24.0f / 20.0f)), 0.5f, 1e-5f);
}
