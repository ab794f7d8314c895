/*
 * Tests the plugin's editor and the scene pieces it draws with. Editor tests open an editor over
 * the fixture's processor, then change processor fields, run audio blocks or set parameters. They
 * call avancar to tick the editor clock by one frame and read back the scene through cenaAtual, or
 * call lerCena to re-read parameters without ticking. Standalone tests check the flash decay of
 * Cena, the digit-rain columns of Chuva against a reference painter kept here, the ui grain tiles
 * and fonts, the chrome and glitch painting of the name, and the test for software OpenGL
 * renderers. Painted results are compared pixel for pixel with the helpers pintar and iguais.
 */
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "processor/Entradas.h"
#include "scenes/Chuva.h"
#include "scenes/Pintura.h"
#include "scenes/Ui.h"

using namespace quibador;

// Fixture whose only addition is opening editors over the inherited processador, which also
// supplies host, bloco and parametro.
class Editor : public PluginFixture
{
protected:
    // An editor; without the intro unless asked, as a later editor of the same processor would be.
    std::unique_ptr<QuibadorEditor> abrir (bool comAbertura = false)
    {
        // The default skips the intro on the processor before construction, so the scene is
        // settled from the first tick.
        if (! comAbertura)
            quibadorSemAbertura (&processador);
        // Returned as a unique_ptr so a test can end one editor inside a scope and open another
        // over the same processor.
        return std::make_unique<QuibadorEditor> (processador);
    }
};

// Before any tick or playback, the scene holds sentinels: -1 for every step, bar and section index
// and -9 for the beat and chord times, so their flashes read 0.
TEST_F (Editor, SceneBeforeTheHostPlays)
{
    auto editor = abrir();
    const auto& c = editor->cenaAtual();
    EXPECT_EQ (c.agora, 0.0);
    EXPECT_EQ (c.compasso, -1);
    EXPECT_EQ (c.passoAtual, -1);
    EXPECT_EQ (c.passoMelodia, -1);
    EXPECT_EQ (c.secao, -1);
    EXPECT_EQ (c.passoGravado, -1);
    EXPECT_EQ (c.tBatida, -9.0);
    EXPECT_EQ (c.tAcorde, -9.0);
    EXPECT_TRUE (c.gravando);
    EXPECT_EQ (c.tom, 9);
    // These are 0 rather than -9 because the first read finds every counter changed and stamps
    // each one with agora, which is still 0.
    for (double t : { c.tBumbo, c.tCaixa, c.tBaixo, c.tArpejo, c.tMelodia, c.tGravado })
        EXPECT_EQ (t, 0.0) << "the first read finds every counter changed";
    // A time of -9 is 9 s old at agora 0, so flash returns exactly 0 for tau 0.1. Age 0 gives
    // exp(0) = 1.
    EXPECT_EQ (c.flash (-9.0, 0.1), 0.0f);
    EXPECT_FLOAT_EQ (c.flash (0.0, 0.1), 1.0f);
}

TEST (Scene, FlashesDecayThenSettleAtExactlyZero)
{
    // A flash decays as exp(-age / tau) and, once too faint to change a pixel, is exactly 0 (so that a
    // picture drawn from it stops changing).
    for (const double tau : { 0.08, 0.1, 0.15, 0.6 })
    {
        Cena c;
        c.agora = 100.0;
        // Solving exp(-age/tau) = 2·FLASH_MINIMO gives this age, where the flash is still above
        // the cutoff and must keep its exact value.
        const double quase = tau * std::log (1.0 / (2.0 * Cena::FLASH_MINIMO));  // twice the minimum left
        // At this age the exact decay would be half the minimum, so the result must already be
        // clamped to 0.
        const double depois = tau * std::log (1.0 / (0.5 * Cena::FLASH_MINIMO)); // half of it left
        // An age of half a tau gives exp(-0.5) ≈ 0.607 for every tau.
        EXPECT_FLOAT_EQ (c.flash (c.agora - 0.5 * tau, tau), float (std::exp (-0.5))) << tau;
        EXPECT_NEAR (c.flash (c.agora - quase, tau), 2.0f * Cena::FLASH_MINIMO, 1e-6f) << tau;
        EXPECT_EQ (c.flash (c.agora - depois, tau), 0.0f) << tau;
        EXPECT_EQ (c.flash (c.agora - 50.0, tau), 0.0f) << tau;
        float antes = 2.0f;
        // Ages go up in steps of tau/16. Each value must not rise and must be either 0 or at least
        // FLASH_MINIMO, with no faint tail in between, and the last one, near 12·tau, must be 0.
        for (double idade = 0.0; idade < 12.0 * tau; idade += tau / 16.0)
        {
            const float f = c.flash (c.agora - idade, tau);
            ASSERT_LE (f, antes) << tau << " at " << idade;
            ASSERT_TRUE (f == 0.0f || f >= Cena::FLASH_MINIMO) << tau << " at " << idade;
            antes = f;
        }
        EXPECT_EQ (antes, 0.0f) << tau;
    }
}

TEST_F (Editor, BeatsCountersGlitchAndSelectors)
{
    auto editor = abrir();
    const auto& c = editor->cenaAtual();
    auto& p = processador;

    // Landing on step 4 counts one beat even when it is read on two ticks, and tBatida takes the
    // agora of the tick that counted, 1/30 s.
    p.passoAtual = 4;
    editor->avancar (1.0 / 30.0);
    editor->avancar (1.0 / 30.0);
    EXPECT_EQ (c.batidas, 1) << "step 4 seen twice is one beat";
    EXPECT_NEAR (c.tBatida, 1.0 / 30.0, 1e-12);
    // Going from 3 to 5 passes over 4 without landing on it and adds nothing. Landing on 8 adds
    // the second beat.
    p.passoAtual = 3;
    editor->avancar (1.0 / 30.0);
    p.passoAtual = 5;
    editor->avancar (1.0 / 30.0);
    EXPECT_EQ (c.batidas, 1) << "3 to 5 skips the beat";
    p.passoAtual = 8;
    editor->avancar (1.0 / 30.0);
    EXPECT_EQ (c.batidas, 2);

    // A counter that moved by 3 between ticks still gives one stamp at that tick's agora. The
    // following tick leaves the counter unchanged, so the stamp stays put.
    p.contBumbo += 3; // three hits between two ticks
    editor->avancar (1.0 / 30.0);
    const double depois = c.agora;
    EXPECT_EQ (c.tBumbo, depois);
    editor->avancar (1.0 / 30.0);
    EXPECT_EQ (c.tBumbo, depois);

    // An active glitch leaves tGlitch at its -9 sentinel while the processor is not playing. Once
    // tocando is set, the next tick stamps it.
    p.glitchAtivo = true;
    editor->avancar (1.0 / 30.0);
    EXPECT_EQ (c.tGlitch, -9.0) << "no glitch stamp while stopped";
    p.tocando = true;
    editor->avancar (1.0 / 30.0);
    EXPECT_EQ (c.tGlitch, c.agora);

    struct Caso
    {
        float key;
        int tom;
    };
    // The key parameter maps to indices 0 to 11: 0.04 gives 0, 0.5 gives 6, and both 0.96 and 1.0
    // give 11, so the top of the range does not wrap to 12.
    for (const auto& k : { Caso { 0.96f, 11 }, Caso { 1.0f, 11 }, Caso { 0.04f, 0 }, Caso { 0.5f, 6 } })
    {
        parametro (P_KEY, k.key);
        editor->lerCena();
        EXPECT_EQ (c.tom, k.tom) << k.key;
    }
    // A scale of 1/16 reads as index 1 and a progression of 1.0 as index 7.
    parametro (P_SCALE, 1.0f / 16.0f);
    parametro (P_PROGRESSAO, 1.0f);
    editor->lerCena();
    EXPECT_EQ (c.escala, 1);
    EXPECT_EQ (c.progressao, 7);
}

TEST_F (Editor, ClockDrainsEveryQueuedEventAndSetsTheRainSpeed)
{
    auto editor = abrir();
    // Before the host has played, the rain falls at 0.55.
    EXPECT_FLOAT_EQ (editor->velocidadeChuva(), 0.55f);

    host.tocando = true;
    host.bpm = 240.0;
    // 48000·3/BLOCO blocks is three seconds at 48000 samples per second, which at 240 BPM is 12
    // beats, enough to queue several chord events.
    for (int i = 0; i < 48000 * 3 / BLOCO; ++i) // several bars queue several chord events
        bloco();
    // A single tick must drain the whole event queue. It stamps tAcorde with that tick's agora,
    // leaves lerEvento nothing to return, and takes the rain speed to 2.0 at 240 BPM.
    editor->avancar (1.0 / 30.0);
    EXPECT_NEAR (editor->cenaAtual().tAcorde, 1.0 / 30.0, 1e-12);
    Evento e;
    EXPECT_FALSE (processador.lerEvento (e)) << "all drained in one tick";
    EXPECT_FLOAT_EQ (editor->velocidadeChuva(), 2.0f);

    // Column 0 must fall by its own speed times the rain speed 2 times the frame time, so a speed
    // of 30 moves it 2 px.
    const auto antes = editor->chuvaAtual().colunas;
    editor->avancar (1.0 / 30.0);
    EXPECT_NEAR (editor->chuvaAtual().colunas[0].y - antes[0].y, antes[0].velocidade * 2.0f / 30.0f, 1e-3f);
}

// The first editor ticks 40 frames while the processor's counters have moved. A second editor over
// the same processor restarts at agora 0 and stamps every counter at 0, as a fresh one does.
TEST_F (Editor, SecondEditorStartsAFreshClock)
{
    host.tocando = true;
    for (int i = 0; i < 200; ++i)
        bloco();
    {
        // The scope destroys the first editor before the second one opens.
        auto primeiro = abrir();
        for (int i = 0; i < 40; ++i)
            primeiro->avancar (1.0 / 30.0);
    }
    auto segundo = abrir();
    EXPECT_EQ (segundo->cenaAtual().agora, 0.0);
    EXPECT_EQ (segundo->cenaAtual().tBumbo, 0.0);
    EXPECT_EQ (segundo->cenaAtual().tGravado, 0.0);
}

TEST_F (Editor, PaintsHeadlessAtEverySizeAndKeepsItsProportions)
{
    auto editor = abrir();
    auto* limites = editor->getConstrainer();
    ASSERT_NE (limites, nullptr);
    // 826 is 0.7·1180 and 1281 is 1.5·854, so the editor spans 0.7 to 1.5 times its 1180×854
    // design size at a fixed aspect ratio.
    EXPECT_EQ (limites->getMinimumWidth(), 826);
    EXPECT_EQ (limites->getMaximumHeight(), 1281);
    EXPECT_DOUBLE_EQ (limites->getFixedAspectRatio(), 1180.0 / 854.0);
    EXPECT_TRUE (editor->isResizable());

    // These are the minimum, design and maximum sizes.
    for (const auto& [w, h] : { std::pair { 826, 598 }, std::pair { 1180, 854 }, std::pair { 1770, 1281 } })
    {
        editor->setSize (w, h);
        for (int i = 0; i < 10; ++i)
            editor->avancar (1.0 / 30.0);
        const auto imagem = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (imagem.getWidth(), w);
        EXPECT_EQ (imagem.getHeight(), h);
        // the panel frame's red square of "HARMONIA" sits at (26, 348) on the canvas
        const float s = float (w) / 1180.0f;
        // The sample point is three pixels inside the square's corner, scaled by w/1180. At width
        // 826 the scale is 0.7, giving pixel (20, 246).
        const auto quadrado = imagem.getPixelAt (juce::roundToInt (29 * s), juce::roundToInt (351 * s));
        EXPECT_GT (quadrado.getRed(), 130) << w; // under the overlay's vignette
        EXPECT_LT (quadrado.getGreen(), 80) << w;
    }

    // the panel layer follows the physical pixel scale
    editor->setSize (1180, 854);
    // escalaPaineis takes the scale of the latest paint, so each snapshot sets it again: 2 after a
    // 2x paint, back to 1 after a 1x paint.
    editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
    EXPECT_FLOAT_EQ (editor->escalaPaineis(), 2.0f);
    editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_FLOAT_EQ (editor->escalaPaineis(), 1.0f);
}

TEST_F (Editor, AHostImposedSizeFitsInsideKeepingTheAspect)
{
    // The way the LV2 wrapper hands a host's window size on: the editor sits in a component of that size
    // and is asked to fill it.
    auto editor = abrir();
    juce::Component janela;
    janela.addAndMakeVisible (*editor);
    struct Caso
    {
        int w, h;
        juce::Rectangle<int> esperado;
    };
    // The editor keeps 1180:854 and is centred in the window. At 1600×900 the height binds:
    // 900·1180/854 ≈ 1244 wide, at x = (1600 − 1244)/2 = 178. A 2400 square clamps to the
    // 1770×1281 maximum, centred at (315, 560). A 700×500 window yields 691×500, below the minimum
    // width.
    for (const auto& c : { Caso { 1180, 900, { 0, 23, 1180, 854 } }, Caso { 1600, 900, { 178, 0, 1244, 900 } },
                           Caso { 2400, 2400, { 315, 560, 1770, 1281 } }, Caso { 700, 500, { 5, 0, 691, 500 } } })
    {
        janela.setSize (c.w, c.h);
        editor->setBoundsConstrained (janela.getLocalBounds());
        EXPECT_EQ (editor->getBounds(), c.esperado) << c.w << " x " << c.h;
    }

    // the corner resizer still grows the editor past its parent's current size (the host follows)
    janela.setSize (1180, 854);
    editor->setBounds (0, 0, 1180, 854);
    // Moving only the right and bottom edges, as the corner resizer does, gives 1400 wide and
    // 1400·854/1180 ≈ 1013 high, even though the parent is 1180×854.
    editor->getConstrainer()->setBoundsForComponent (editor.get(), { 0, 0, 1400, 1000 }, false, false, true, true);
    EXPECT_EQ (editor->getWidth(), 1400);
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (1400 / (1180.0 / 854.0)));
    janela.removeChildComponent (editor.get());
}

TEST (OpenGl, DriversThatRasteriseInSoftwareAreRecognised)
{
    // The renderer names the common drivers report: the software ones are let go.
    struct Caso
    {
        const char* renderer;
        bool software;
    };
    // The software names are llvmpipe, softpipe, a rasterizer, swrast and SwiftShader. Hardware
    // strings that merely contain LLVM, as in the AMD case, must not match, and an empty string
    // counts as hardware.
    for (const auto& k : { Caso { "llvmpipe (LLVM 15.0.6, 256 bits)", true }, Caso { "softpipe", true },
                           Caso { "Software Rasterizer", true }, Caso { "Mesa X11 swrast", true },
                           Caso { "Google SwiftShader", true }, Caso { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
                           Caso { "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false }, Caso { "AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)", false },
                           Caso { "", false } })
        EXPECT_EQ (QuibadorEditor::rendererDeSoftware (k.renderer), k.software) << k.renderer;
}

TEST (Rain, ColumnsForTheAreaAndTheirLayers)
{
    struct Caso
    {
        int w, h;
        size_t perto, longe;
    };
    // Near columns have tamanho 1 and the rest form the far layer. The near counts match floor((w
    // − 4)/14) + 1, giving 85 at 1180 and 39 at 540. A zero or negative width gives no columns.
    for (const auto& c : { Caso { 1180, 854, 85, 71 }, Caso { 540, 960, 39, 33 }, Caso { 0, 854, 0, 0 }, Caso { -5, 10, 0, 0 } })
    {
        const Chuva chuva (c.w, c.h);
        size_t perto = 0, longe = 0;
        // Every column is 12 to 37 digits long and starts with its y between -300 and the area's
        // height.
        for (const auto& coluna : chuva.colunas)
        {
            (coluna.tamanho == 1.0f ? perto : longe)++;
            EXPECT_GE (coluna.comprimento, 12);
            EXPECT_LE (coluna.comprimento, 37);
            EXPECT_GE (coluna.y, -300.0f);
            EXPECT_LE (coluna.y, float (c.h));
        }
        EXPECT_EQ (perto, c.perto) << c.w << " x " << c.h;
        EXPECT_EQ (longe, c.longe) << c.w << " x " << c.h;
        EXPECT_EQ (chuva.colunas.size(), perto + longe);
    }
    // Near columns come first, at x = 14·i + 4, so column 84 sits at 1180. The far layer follows,
    // its first column at x = 11.
    EXPECT_FLOAT_EQ (Chuva (1180, 854).colunas[85].x, 11.0f);
    EXPECT_FLOAT_EQ (Chuva (1180, 854).colunas[84].x, 14.0f * 84 + 4.0f);
}

TEST (Rain, FallsRespawnsAndRepeatsItself)
{
    Chuva a (1180, 854), b (1180, 854);
    a.colunas[0].comprimento = 12;
    // The column starts half a pixel short of 854 + 216. The second advance moves it 30 · 1/30 · 1
    // = 1 px, which crosses that line and respawns it above the top, at the same x and in the near
    // layer.
    a.colunas[0].y = 854.0f + 215.5f;
    a.colunas[0].velocidade = 30.0f;
    // b is given the same column 0 and the same advances. After 500 more advances every y and seed
    // must match, so respawns come only from each rain's own state.
    b.colunas[0] = a.colunas[0];
    const auto xAntes = a.colunas[0].x;
    a.avancar (1.0f / 30.0f, 0.0f);
    EXPECT_EQ (a.colunas[0].y, 854.0f + 215.5f) << "speed 0: nothing moves";
    a.avancar (1.0f / 30.0f, 1.0f); // y passes 854 + 216
    EXPECT_LE (a.colunas[0].y, 0.0f);
    EXPECT_GE (a.colunas[0].y, -200.0f);
    EXPECT_EQ (a.colunas[0].x, xAntes);
    EXPECT_EQ (a.colunas[0].tamanho, 1.0f);

    b.avancar (1.0f / 30.0f, 0.0f);
    b.avancar (1.0f / 30.0f, 1.0f);
    for (int i = 0; i < 500; ++i)
    {
        a.avancar (1.0f / 30.0f, 1.7f);
        b.avancar (1.0f / 30.0f, 1.7f);
    }
    for (size_t i = 0; i < a.colunas.size(); ++i)
    {
        EXPECT_EQ (a.colunas[i].y, b.colunas[i].y);
        EXPECT_EQ (a.colunas[i].semente, b.colunas[i].semente);
    }
    // Paints a whole frame at time t with opacity 1 and no beat flash.
    const auto desenho = [] (const Chuva& c, double t) {
        return pintar ([&] (juce::Graphics& g) { c.desenhar (g, 1.0f, t, 0.0f); }, 1180, 854);
    };
    EXPECT_TRUE (iguais (desenho (a, 12.3), desenho (b, 12.3)));
    EXPECT_FALSE (iguais (desenho (a, 12.3), desenho (a, 14.0))) << "digits change and sway with time";
}

TEST (Rain, TrailsFadeBehindABrightHeadTheFarLayerIsDimmerAndTheBeatBrightens)
{
    // One column of 20 digits, its head at y = 500, read from the digits the frame is composed of.
    const auto digitos = [] (float tamanho, float o, float flash) {
        Chuva c (1180, 854);
        c.colunas.resize (1);
        c.colunas[0] = { 100.0f, 500.0f, 0.0f, 20, 7, tamanho };
        std::vector<Chuva::Digito> d;
        // Collects the digits of one frame at opacity o and time 3.3, with the given flash.
        c.digitos (d, 1.0f, o, 3.3, flash);
        // from the head (the lowest digit) up the trail
        std::sort (d.begin(), d.end(), [] (const Chuva::Digito& a, const Chuva::Digito& b) { return a.y > b.y; });
        return d;
    };
    const auto perto = digitos (1.0f, 1.0f, 0.0f);
    ASSERT_EQ (perto.size(), 20u);
    // With no flash the opacity factor is 0.9 + 0.4·0, so the head gets 0.9 of full alpha. Flash
    // 0.25 makes the factor 1.0, which scales every digit by 1/0.9.
    EXPECT_NEAR (perto[0].alfa, 0.9 * 255, 1.0) << "the head";
    for (size_t j = 1; j < perto.size(); ++j)
    {
        EXPECT_LT (perto[j].alfa, perto[j - 1].alfa) << "digit " << j << " of the trail fades";
        EXPECT_GT (perto[j].alfa, 0);
    }
    // As in the reference below, the trail falls as (1 − j/20)^0.6. That is ≈ 0.97 at j = 1 and ≈
    // 0.17 at j = 19, well under a third.
    EXPECT_LT (perto.back().alfa, perto[1].alfa / 3) << "the trail's end is faint";

    const auto longe = digitos (0.6f, 1.0f, 0.0f);
    ASSERT_FALSE (longe.empty());
    // The far layer multiplies every digit by 0.55.
    EXPECT_NEAR (longe[0].alfa, 0.55 * perto[0].alfa, 1.0) << "the far layer's head";

    const auto metade = digitos (1.0f, 0.5f, 0.0f);
    const auto batida = digitos (1.0f, 1.0f, 0.25f);
    for (size_t j = 0; j < perto.size(); ++j)
    {
        EXPECT_NEAR (metade[j].alfa, perto[j].alfa * 0.5, 1.0) << "opacity halved, digit " << j;
        EXPECT_NEAR (batida[j].alfa, perto[j].alfa / 0.9, 1.5) << "a beat's flash brightens, digit " << j;
    }
}

TEST (Rain, DigitsFromTheHash)
{
    int uns = 0;
    for (uint32_t x = 0; x < 4000; ++x)
    {
        // bitHash must return a single bit, ones and zeros in about equal shares: between 1700 and
        // 2300 ones out of 4000.
        const int bit = Chuva::bitHash (x * 2654435761u);
        EXPECT_TRUE (bit == 0 || bit == 1);
        uns += bit;
    }
    EXPECT_GT (uns, 1700);
    EXPECT_LT (uns, 2300);
}

TEST (Toolkit, GrainTiles)
{
    // Equal first arguments give identical 192×192 tiles and a different one gives another tile.
    // Alpha stays under the second argument, peaking between 0.2 and 0.35 here, and a second
    // argument of 0 gives a fully transparent tile.
    const auto a = ui::grao (7, 0.35f), b = ui::grao (7, 0.35f), c = ui::grao (8, 0.35f);
    EXPECT_EQ (a.getWidth(), 192);
    EXPECT_EQ (a.getHeight(), 192);
    EXPECT_TRUE (iguais (a, b));
    EXPECT_FALSE (iguais (a, c));
    float maior = 0.0f;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 192; ++x)
            maior = std::max (maior, a.getPixelAt (x, y).getFloatAlpha());
    EXPECT_LT (maior, 0.35f);
    EXPECT_GT (maior, 0.2f);
    const auto vazio = ui::grao (7, 0.0f);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 192; ++x)
            ASSERT_EQ (vazio.getPixelAt (x, y).getAlpha(), 0);
}

TEST (Toolkit, FontsAreEmbeddedWhenTheNamedFacesAreMissing)
{
    for (const auto& fonte : { ui::impact (40.0f), ui::din (40.0f), ui::mono (40.0f) })
    {
        EXPECT_FLOAT_EQ (fonte.getHeight(), 40.0f);
        EXPECT_GT (fonte.getStringWidthFloat ("QUIBADOR"), 20.0f);
        // Each face must turn the accented word into a non-empty path, so it has glyphs for Ç and
        // Ã.
        EXPECT_FALSE (textoEmPath (juce::String::fromUTF8 (u8"AÇÃO"), fonte, 0.0f, 40.0f).isEmpty());
    }
    EXPECT_FLOAT_EQ (ui::mono (40.0f).getStringWidthFloat ("iiii"), ui::mono (40.0f).getStringWidthFloat ("MMMM"))
        << "the terminal face is monospaced";

    // none of the named faces is installed here: the embedded stand-ins are used
    const auto instaladas = juce::Font::findAllTypefaceNames();
    // The style and name checks run only where none of the named faces is installed, since only
    // then must the embedded faces be the ones chosen.
    if (! instaladas.contains ("Impact") && ! instaladas.contains ("Arial Black") && ! instaladas.contains ("Arial"))
    {
        EXPECT_EQ (ui::impact (20.0f).getTypefacePtr()->getStyle(), "ExtraCondensed Black");
        EXPECT_EQ (ui::din (20.0f).getTypefacePtr()->getStyle(), "Condensed Bold");
    }
    if (! instaladas.contains ("Menlo") && ! instaladas.contains ("Consolas") && ! instaladas.contains ("Courier New"))
    {
        EXPECT_EQ (ui::mono (20.0f).getTypefacePtr()->getName(), "DejaVu Sans Mono");
    }
}

TEST (Toolkit, ChromeHighlightAndGlitchBands)
{
    const auto caminho = textoEmPath ("24600", ui::impact (60.0f), 20.0f, 65.0f);
    const float w = caminho.getBounds().getWidth();
    const auto cromo = [&] (float t) { return pintar ([&] (juce::Graphics& g) { cromado (g, caminho, t); }); };
    // As in the reference painter below, the highlight moves 160 px per second and wraps every 400
    // + w px, so (400 + w)/160 s later the picture is the same.
    EXPECT_TRUE (iguais (cromo (1.5f), cromo (1.5f + (400.0f + w) / 160.0f))) << "the highlight comes back";
    EXPECT_FALSE (iguais (cromo (1.5f), cromo (2.0f))) << "it moves across the letters";
    // At t 0.1 and 0.2 the band's centre is 184 and 168 px left of the letters and the band is 80
    // px wide, so it misses them both times.
    EXPECT_TRUE (iguais (cromo (0.1f), cromo (0.2f))) << "and is never seen outside them";

    // Only the highlight's band is filled: the same pixels as its clear gradient laid over the whole letters,
    // wherever the band is (off the letters, over either end, inside) and at a fractional pixel scale.
    const auto b = caminho.getBounds();
    // Reference: a vertical gradient over the letters, then the 80 px highlight gradient clipped
    // to them, then a dark 1.4 px outline.
    const auto inteiro = [&] (float t) {
        return [&, t] (juce::Graphics& g) {
            juce::ColourGradient base (juce::Colours::white, 0.0f, b.getY(), juce::Colour (0xFF4B535E), 0.0f, b.getBottom(), false);
            base.addColour (0.45, juce::Colour (0xFFAAB3BD));
            base.addColour (0.5, juce::Colour (0xFF2B3038));
            base.addColour (0.56, juce::Colour (0xFFE9EEF3));
            g.setGradientFill (base);
            g.fillPath (caminho);
            {
                juce::Graphics::ScopedSaveState estado (g);
                g.reduceClipRegion (caminho);
                // The centre starts 200 px left of the letters, crosses them and ends 200 px past
                // their right edge before wrapping.
                const float c = std::fmod (t * 160.0f, 400.0f + w) + b.getX() - 200.0f;
                juce::ColourGradient brilho (juce::Colours::transparentWhite, c - 40.0f, 0.0f, juce::Colours::transparentWhite, c + 40.0f, 0.0f, false);
                brilho.addColour (0.5, juce::Colours::white.withAlpha (0.75f));
                g.setGradientFill (brilho);
                g.fillRect (b.expanded (4.0f));
            }
            g.setColour (juce::Colours::black.withAlpha (0.8f));
            g.strokePath (caminho, juce::PathStrokeType (1.4f));
        };
    };
    for (const float centro : { -60.0f, -43.3f, -20.0f, 3.7f, w * 0.5f, w - 5.2f, w + 30.0f, w + 43.1f })
        for (const float escala : { 1.0f, 1.5f })
        {
            // Inverting that formula puts the band's centre at centro px from the letters' left.
            // centro + 200 stays under 400 + w, so fmod does not wrap, and the cases cover off the
            // left, across either end, inside and past the right.
            const float t = (centro + 200.0f) / 160.0f;
            // The 1.5 scale checks a fractional pixel scale.
            const auto emEscala = [escala] (const std::function<void (juce::Graphics&)>& pintura) {
                return pintar ([&] (juce::Graphics& g) {
                    g.addTransform (juce::AffineTransform::scale (escala));
                    pintura (g);
                },
                               juce::roundToInt (240 * escala), juce::roundToInt (80 * escala));
            };
            EXPECT_TRUE (iguais (emEscala ([&] (juce::Graphics& g) { cromado (g, caminho, t); }), emEscala (inteiro (t))))
                << centro << " " << escala;
        }

    const auto glitch = [&] (float g0, float t) {
        return pintar ([&] (juce::Graphics& g) { nomeComGlitch (g, caminho, t, g0, 3.0f); });
    };
    // Without bands the name is a red copy 3 px left and a cyan copy 3 px right, under the chrome
    // at the same time. Glitch 0.049 must draw exactly this and 0.05 must not.
    const auto semBandas = pintar ([&] (juce::Graphics& g) {
        g.setColour (ui::vermelho.withAlpha (0.75f));
        g.fillPath (caminho, juce::AffineTransform::translation (-3.0f, 0.0f));
        g.setColour (ui::ciano.withAlpha (0.6f));
        g.fillPath (caminho, juce::AffineTransform::translation (3.0f, 0.0f));
        cromado (g, caminho, 0.5f);
    });
    EXPECT_TRUE (iguais (glitch (0.049f, 0.5f), semBandas));
    EXPECT_FALSE (iguais (glitch (0.05f, 0.5f), semBandas));
    // Bands change each twentieth of a second: 0.51 and 0.54 both fall in 0.50–0.55, while 0.56
    // falls in the next.
    EXPECT_TRUE (iguais (glitch (1.0f, 0.51f), glitch (1.0f, 0.54f))) << "bands hold for a twentieth of a second";
    EXPECT_FALSE (iguais (glitch (1.0f, 0.51f), glitch (1.0f, 0.56f)));
}

namespace
{
// The rain drawn exactly as described, every glyph stretched into its cell: the reference that the fast
// drawing (pre-stretched glyphs blitted at quarter-pixel offsets) must look like.
void chuvaDeReferencia (const Chuva& c, juce::Graphics& g, float o, double tempo, float flash)
{
    // r scales opacity by the beat flash. p is the sway phase, advancing 2.1 radians per second.
    const float r = 0.9f + 0.4f * flash, p = float (tempo) * 2.1f;
    for (size_t i = 0; i < c.colunas.size(); ++i)
    {
        const auto& col = c.colunas[i];
        const float f = 18.0f * col.tamanho;
        // h is the head's row for cells f = 18·tamanho high. Each column's digits change on their
        // own clock, i % 3 + 2 times per second.
        const int h = int (std::floor (col.y / f));
        const auto relogio = uint32_t (uint64_t (int64_t (double (i % 3 + 2) * tempo)));
        const float b = col.tamanho < 1.0f ? 0.55f : 1.0f;
        for (int j = 0; j < col.comprimento; ++j)
        {
            const int linha = h - j;
            // Rows more than one cell above the top or lower than the height are skipped, but
            // still count toward the trail index j.
            if (float (linha) * f < -f || float (linha) * f > c.altura)
                continue;
            const float op = j == 0 ? b * o * r : std::pow (1.0f - float (j) / float (col.comprimento), 0.6f) * 0.95f * b * o * r;
            // The head uses colour 0. The trail uses colour 2 when the seed is a multiple of 3 and
            // colour 1 otherwise.
            const int cor = j == 0 ? 0 : (uint32_t (col.semente) % 3u == 0 ? 2 : 1);
            // The digit bit comes from row, seed and clock, and glifos holds two glyphs per
            // colour, picked by that bit.
            const int d = Chuva::bitHash (uint32_t (linha) * 2654435761u ^ uint32_t (col.semente) ^ relogio);
            g.setOpacity (juce::jlimit (0.0f, 1.0f, op));
            // Each glyph is stretched into a cell 14·tamanho wide and f high and swayed sideways
            // by up to 1.8 px.
            g.drawImage (c.glifos[2 * cor + d], juce::Rectangle<float> (col.x + 1.8f * std::sin (float (linha) * f * 0.04f + p + float (i)),
                                                                        float (linha) * f, 14.0f * col.tamanho, f));
        }
    }
    // Resets the opacity so later drawing on g is not dimmed.
    g.setOpacity (1.0f);
}
} // namespace

TEST (Rain, FastDrawingLooksLikeTheReference)
{
    Chuva chuva (1180, 854);
    // 90 frames at speed 1 let the columns spread over three seconds of falling.
    for (int i = 0; i < 90; ++i)
        chuva.avancar (1.0f / 30.0f, 1.0f);
    for (const float escala : { 1.0f, 1.5f, 2.0f })
    {
        const int w = juce::roundToInt (1180 * escala), h = juce::roundToInt (854 * escala);
        const auto rapido = pintar ([&] (juce::Graphics& g) {
            g.addTransform (juce::AffineTransform::scale (escala));
            chuva.desenhar (g, 1.0f, 3.3, 0.4f);
        },
                                    w, h);
        const auto referencia = pintar ([&] (juce::Graphics& g) {
            g.addTransform (juce::AffineTransform::scale (escala));
            chuvaDeReferencia (chuva, g, 1.0f, 3.3, 0.4f);
        },
                                        w, h);
        // Absolute green and alpha differences are summed over all pixels and taken relative to
        // the reference's own total, which must be under 5%. The reference total must exceed 1e6,
        // so a nearly empty picture cannot pass.
        double soma = 0.0, somaRef = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto a = rapido.getPixelAt (x, y), b = referencia.getPixelAt (x, y);
                soma += std::abs (int (a.getGreen()) - int (b.getGreen())) + std::abs (int (a.getAlpha()) - int (b.getAlpha()));
                somaRef += b.getGreen() + b.getAlpha();
            }
        // the differences are the quarter-pixel rounding of each glyph's position
        EXPECT_LT (soma / somaRef, 0.05) << "scale " << escala;
        EXPECT_GT (somaRef, 1e6);
    }
}
