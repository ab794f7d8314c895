/*
 * Drives the step grid, the key keyboard and the chord cards of a QuibadorEditor with mouse and
 * wheel events, then reads the results back from the fixture's processor: its step array, the key
 * parameter, the terminal's last line and the cards' geometry. Every StepEditor test starts from
 * sixteen steps where only step 2 is set, to {1, 3, 0, 0}, so the effect of each gesture can be
 * read from one step through passo. The last test builds the cards and the playing-step mark
 * straight from a Cena, with no processor. It compares picture fingerprints and pixel alphas.
 */
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "scenes/Impressao.h"

using namespace quibador;

namespace
{
// Press at `de`, drag to `ate`, release there.
void arrastar (juce::Component& c, juce::Point<float> de, juce::Point<float> ate)
{
    // Every event passes `de` as its second point, so the press position stays fixed for the whole
    // gesture.
    c.mouseDown (rato (c, de, de));
    c.mouseDrag (rato (c, ate, de));
    c.mouseUp (rato (c, ate, de));
}
} // namespace

class StepEditor : public PluginFixture
{
protected:
    // The editor is built as a member initializer, so it already exists when SetUp writes the
    // steps it edits.
    std::unique_ptr<QuibadorEditor> editor = std::make_unique<QuibadorEditor> (processador);
    Passos& passos() { return editor->editorPassos(); }
    Step passo (int i) { return processador.passos[i].load(); }

    void SetUp() override
    {
        // All sixteen steps are zeroed and only step 2 gets a note.
        Step vazio[16] {};
        vazio[2] = Step { 1, 3, 0, 0 };
        processador.escreverPassos (vazio);
    }
};

TEST_F (StepEditor, ClickTogglesAndDragChangesTheDegree)
{
    // Columns are 52 units apart, so x + 52 below is column 3.
    const float x = 52.0f * 2 + 20.0f; // column 2
    // Clearing the flag first means the check after the click proves that the edit set it.
    processador.passosNovos = false;
    arrastar (passos(), { x, 40.0f }, { x, 29.0f }); // 11 units: a click
    EXPECT_EQ (passo (2), (Step { 0, 3, 0, 0 }));
    EXPECT_TRUE (processador.passosNovos.load());
    arrastar (passos(), { x, 40.0f }, { x, 40.0f });
    EXPECT_EQ (passo (2), (Step { 1, 3, 0, 0 }));

    // Raising y by 12 units on an empty step both turns it on and moves its degree from 0 to 1.
    arrastar (passos(), { x + 52.0f, 40.0f }, { x + 52.0f, 28.0f }); // 12 units up on a rest
    EXPECT_EQ (passo (3), (Step { 1, 1, 0, 0 }));
    // Drags far past either edge show the degree is clamped to the range -7..14.
    arrastar (passos(), { x, 60.0f }, { x, -1000.0f });
    EXPECT_EQ (passo (2).grau, 14);
    arrastar (passos(), { x, 10.0f }, { x, 1000.0f });
    EXPECT_EQ (passo (2).grau, -7);
}

TEST_F (StepEditor, WheelOctaveAndTieButtons)
{
    const float x = 52.0f * 2 + 20.0f;
    juce::MouseWheelDetails cima {};
    cima.deltaY = 0.5f;
    juce::MouseWheelDetails baixo {};
    baixo.deltaY = -0.5f;
    // Each wheel event moves the degree by one, so 3 becomes 4.
    passos().mouseWheelMove (rato (passos(), { x, 72.0f }, { x, 72.0f }), cima);
    EXPECT_EQ (passo (2).grau, 4);
    passos().mouseWheelMove (rato (passos(), { x, 73.0f }, { x, 73.0f }), cima);
    EXPECT_EQ (passo (2).grau, 4) << "below the note cell the wheel does nothing";
    // Thirty steps down from 4 would reach -26, but the wheel stops at the same floor of -7 as the
    // drag.
    for (int i = 0; i < 30; ++i)
        passos().mouseWheelMove (rato (passos(), { x, 10.0f }, { x, 10.0f }), baixo);
    EXPECT_EQ (passo (2).grau, -7);

    const auto clicar = [&] (float y) { arrastar (passos(), { x, y }, { x, y }); };
    // Clicks at y = 90 cycle the octave through 0, 1, -1 and back to 0.
    const int oitavas[] = { 1, -1, 0 };
    for (const int esperada : oitavas)
    {
        clicar (90.0f);
        EXPECT_EQ (passo (2).oitava, esperada);
    }
    clicar (120.0f);
    EXPECT_EQ (passo (2).liga, 1);
    clicar (120.0f);
    EXPECT_EQ (passo (2).liga, 0);
    const auto antes = passo (2);
    clicar (75.0f);
    clicar (106.0f);
    EXPECT_EQ (passo (2), antes) << "the gaps between the rows do nothing";
}

TEST_F (StepEditor, MagnetMarksFollowTheMode)
{
    Cena cena;
    cena.acorde = 0;
    const Step um { 1, 1, 0, 0 }; // degree 1 over chord 0: the magnet moves it to 0
    // 69 is the note moved to degree 0 and 71 is degree 1 left in place. Passing false as the last
    // argument gives 71 whatever the mode.
    EXPECT_EQ (Passos::notaMostrada (um, 2, 2, cena), 69);
    EXPECT_EQ (Passos::notaMostrada (um, 3, 2, cena), 69);
    EXPECT_EQ (Passos::notaMostrada (um, 3, 1, cena), 71) << "odd steps are free in the beats mode";
    EXPECT_EQ (Passos::notaMostrada (um, 2, 1, cena), 69);
    EXPECT_EQ (Passos::notaMostrada (um, 2, 0, cena), 71);
    EXPECT_EQ (Passos::notaMostrada (um, 2, 2, cena, false), 71);
}

TEST_F (StepEditor, KeyboardBlackKeysWinAndTheKeyIsSet)
{
    auto& t = editor->tecladoTom();
    ASSERT_EQ (t.getWidth(), 258);
    // The keyboard has seven white keys of width k. teclaEm gives a semitone from 0 to 11, or -1
    // above the top edge.
    const float k = 258.0f / 7.0f;
    EXPECT_EQ (t.teclaEm ({ k * 0.5f, 50.0f }), 0);
    EXPECT_EQ (t.teclaEm ({ k * 0.95f, 10.0f }), 1) << "where C# overlaps C, C# wins";
    EXPECT_EQ (t.teclaEm ({ k * 0.95f, 40.0f }), 0) << "below the black key, the white one";
    EXPECT_EQ (t.teclaEm ({ k * 6.5f, 10.0f }), 11);
    EXPECT_EQ (t.teclaEm ({ k * 6.5f, -1.0f }), -1);

    // A point 0.9 of the way across the fourth white key, near its top, lands on the black key.
    // Semitone 6 over 11 is the key parameter's normalized value.
    const juce::Point<float> fSustenido (3.0f * k + 0.9f * k, 10.0f);
    t.mouseDown (rato (t, fSustenido, fSustenido));
    EXPECT_EQ (valor (P_KEY), 6.0f / 11.0f);
    EXPECT_EQ (editor->terminalAtual().registro.back().texto, "> TOM: F#. A MELODIA SE REESCREVE");
}

TEST_F (StepEditor, ChordCardsPopOnTheCurrentBar)
{
    auto& a = editor->cartoesAcordes();
    // Both flags start true, so the EXPECT_FALSE checks prove that the getter wrote them.
    bool clicaSi = true, clicaFilhos = true;
    a.getInterceptsMouseClicks (clicaSi, clicaFilhos);
    EXPECT_FALSE (clicaSi);
    EXPECT_FALSE (clicaFilhos);
    EXPECT_EQ (a.atual(), -1) << "stopped: no current card";
    const auto normal = a.cartao (1);
    // The four cards share 414 units minus 24 units of margins and gaps.
    EXPECT_FLOAT_EQ (normal.getWidth(), (414.0f - 24.0f) / 4.0f);

    processador.tocando = true;
    processador.compasso = 5;
    editor->avancar (1.0 / 30.0);
    editor->contar ({ EVENTO_ACORDE, 5, 5, 0 });
    // Bar 5 picks card 5 mod 4 = 1, and bar -1 wraps to card 3.
    EXPECT_EQ (a.atual(), 1);
    const auto pop = a.cartao (1);
    EXPECT_NEAR (pop.getWidth(), normal.getWidth() + 10.0f, 1e-4f) << "5 units larger on every side";
    // Thirty frames of 1/30 s make one second, leaving 10 * exp(-6.67) ≈ 0.013 units of pop.
    for (int i = 0; i < 30; ++i)
        editor->avancar (1.0 / 30.0);
    EXPECT_NEAR (a.cartao (1).getWidth(), normal.getWidth() + 10.0f * std::exp (-1.0f / 0.15f), 1e-3f) << "shrinking back, 0.15 s time constant";
    processador.compasso = -1;
    editor->lerCena();
    EXPECT_EQ (a.atual(), 3) << "bar -1 selects the fourth card";
}

TEST (ChordCards, ThePlayingStepsMarkIsDrawnApartFromTheCards)
{
    // The cards' drawing does not change from one sixteenth to the next, so their picture is kept for the
    // whole bar; the mark over the lit card grows with the step, from its left end 8 units into the card.
    Cena c;
    c.agora = 10.0;
    c.tAcorde = 2.0; // the pop long settled
    c.tocando = true;
    c.compasso = 6;
    Acordes cartoes (c);
    cartoes.setSize (414, 72);
    MarcaDoPasso marca (cartoes, c);
    marca.setSize (414, 72);
    // Renders only the cards at a given pixel scale and returns the Impressao fingerprint.
    const auto impressao = [&cartoes] (float escala) {
        Impressao i (cartoes.getLocalBounds(), escala);
        juce::Graphics g (i);
        g.addTransform (juce::AffineTransform::scale (escala));
        cartoes.paint (g);
        return i.valor();
    };
    const auto r = cartoes.cartao (2);
    ASSERT_EQ (cartoes.atual(), 2);
    // The mark's row is 5 units above the card's bottom, and the mark starts 8 units into the
    // card.
    const int linha = juce::roundToInt (r.getBottom() - 5.0f), inicio = juce::roundToInt (r.getX() + 8.0f);
    std::pair<float, uint64_t> noPrimeiro[] = { { 1.0f, 0 }, { 2.0f, 0 } }; // pixel scale, the cards' fingerprint
    c.passoAtual = 0;
    for (auto& [escala, valor] : noPrimeiro)
        valor = impressao (escala);
    for (const int passo : { 0, 3, 7, 15 })
    {
        c.passoAtual = passo;
        for (const auto& [escala, valor] : noPrimeiro)
            EXPECT_EQ (impressao (escala), valor) << passo << " " << escala;
        const auto quadro = pintar (marca);
        int acesos = 0;
        for (int x = 0; x < quadro.getWidth(); ++x)
            acesos += quadro.getPixelAt (x, linha).getAlpha() > 200;
        // The lit width is (step + 1)/16 of the card width less 16. For step 15 that is the whole
        // card minus 8 units at each end.
        EXPECT_NEAR (float (acesos), float (passo + 1) * (r.getWidth() - 16.0f) / 16.0f, 1.0f) << passo;
        EXPECT_GT (quadro.getPixelAt (inicio, linha).getAlpha(), 200) << passo;
        EXPECT_EQ (quadro.getPixelAt (inicio, linha - 3).getAlpha(), 0) << "a bar 2.5 units high";
    }

    // The cards of the next bar: another picture, with the mark on the next card.
    c.compasso = 7;
    EXPECT_NE (impressao (1.0f), noPrimeiro[0].second);
    const auto outro = pintar (marca);
    EXPECT_EQ (outro.getPixelAt (inicio, linha).getAlpha(), 0);
    EXPECT_GT (outro.getPixelAt (juce::roundToInt (cartoes.cartao (3).getX() + 9.0f), linha).getAlpha(), 200);

    // Stopped: no lit card, no mark.
    c.tocando = false;
    const auto parado = pintar (marca);
    for (int x = 0; x < parado.getWidth(); ++x)
        ASSERT_EQ (parado.getPixelAt (x, linha).getAlpha(), 0) << x;
}
