/*
 * Exercises the plug-in's scene components by painting them offscreen with pintar and sampling
 * pixels with the Pixels.h colour tests, and by calling their static timing functions directly.
 * Each scene holds a Cena it reads at paint time, so the tests set its fields (agora, gravando,
 * tocando, passoAtual, tGlitch, tCaixa and so on) between paints and never drive the components
 * otherwise. The last test builds the whole editor to check the children's stacking order, bounds
 * and mouse handling, then samples the face in a scaled snapshot.
 */
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "processor/Entradas.h"
#include "scenes/Rosto.h"
#include "scenes/FazOQ.h"
#include "scenes/Titulo.h"
#include "scenes/Crt.h"
#include "scenes/Tv.h"
#include "scenes/Ui.h"

#include "BinaryData.h"
#include "Pixels.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>

TEST (Screens, TelevisionPicturesAndMarks)
{
    Cena c;
    Tv tv (c);
    tv.setSize (390, 236);
    // The LED is sampled 27 px in from the right and 13 px up from the bottom, at (363, 223).
    const int ledX = 390 - 27, ledY = 236 - 13;
    // The REC mark is sampled at (330, 25).
    const int recX = 12 + 366 - 48, recY = 12 + 13;

    c.gravando = true;
    c.agora = 0.3;
    auto parado = pintar (tv);
    EXPECT_TRUE (vermelho (parado.getPixelAt (ledX, ledY))) << parado.getPixelAt (ledX, ledY).toDisplayString (true);
    EXPECT_FALSE (vermelho (parado.getPixelAt (recX, recY))) << "no REC while stopped";
    // One frame later at 30 frames per second.
    c.agora = 0.3 + 1.0 / 30.0;
    EXPECT_FALSE (iguais (pintar (tv), parado)) << "the snow changes every frame";

    c.tocando = true;
    // The last of the bar's sixteen steps, so the step bar should be full.
    c.passoAtual = 15;
    auto tocando = pintar (tv);
    EXPECT_TRUE (verde (tocando.getPixelAt (ledX, ledY))) << tocando.getPixelAt (ledX, ledY).toDisplayString (true);
    EXPECT_TRUE (avermelhado (tocando.getPixelAt (recX, recY))) << "REC";
    EXPECT_TRUE (avermelhado (tocando.getPixelAt (195, 50))) << "the star's top point";
    // the screen's vignette darkens its edges, so the step bar is compared with itself
    const int barraY = 12 + 200 - 4, fimBarra = 12 + 10 + 344;
    const auto cheia = tocando.getPixelAt (fimBarra, barraY);

    c.passoAtual = 0;
    // 0.7 s falls in the last 0.4 s of the second, while 0.3 s fell in the first 0.6 s.
    c.agora = 0.7;
    tocando = pintar (tv);
    EXPECT_FALSE (avermelhado (tocando.getPixelAt (recX, recY))) << "REC is off for the last 0.4 s of each second";
    EXPECT_GT (cheia.getGreen(), tocando.getPixelAt (fimBarra, barraY).getGreen() + 20) << "step 15 fills the bar, step 0 does not";
    // A sixteenth of 344 px is 21.5 px, so x = 37 lies inside step 0's fill (22 to 43.5) and x =
    // 52 beyond it.
    EXPECT_GT (tocando.getPixelAt (12 + 10 + 15, barraY).getGreen(), tocando.getPixelAt (12 + 10 + 30, barraY).getGreen() + 40)
        << "step 0 fills one sixteenth";

    c.compasso = 6;
    // A negative section adds no section name to the caption; section 0 appends INTRO.
    c.secao = -1;
    EXPECT_EQ (Tv::legenda (c, "IV"), "IV   COMPASSO 3/4");
    c.secao = 0;
    EXPECT_EQ (Tv::legenda (c, "IV"), "IV   COMPASSO 3/4   INTRO");
}

TEST (Screens, CrtGlitchLinesAndCachedLayer)
{
    Cena c;
    struct Caso
    {
        double agora, tGlitch;
        float forca;
    };
    // With tGlitch far in the past, only the periodic glitch counts: 0.6 at 3.35 s and zero at 3.5
    // s and 1.0 s. A glitch set at 1.0 s is at full strength then and has died out 0.3 s later.
    for (const auto& k : { Caso { 3.35, -9, 0.6f }, Caso { 3.5, -9, 0.0f }, Caso { 1.0, -9, 0.0f }, Caso { 1.0, 1.0, 1.0f },
                           Caso { 1.3, 1.0, 0.0f } })
    {
        c.agora = k.agora;
        c.tGlitch = k.tGlitch;
        EXPECT_NEAR (Crt::forcaGlitch (c), k.forca, 1e-6f) << k.agora;
    }

    // Resets the scene so the glitch times above do not leak into the cached-layer checks.
    c = {};
    c.agora = 1.0;
    Crt crt (c);
    EXPECT_FALSE (pegaRato (crt));
    crt.setSize (1180, 854);
    const auto um = pintar (crt, 1.0f);
    // Same scale as the paint before, so the layer must be reused rather than redrawn.
    pintar (crt, 1.0f);
    EXPECT_EQ (crt.camadasDesenhadas(), 1);
    pintar (crt, 2.0f);
    EXPECT_EQ (crt.camadasDesenhadas(), 2);
    EXPECT_FLOAT_EQ (crt.escalaDaCamada(), 2.0f);
    pintar (crt, 2.005f);
    EXPECT_EQ (crt.camadasDesenhadas(), 2) << "a change within 0.01 keeps the layer";
    crt.setSize (826, 598);
    pintar (crt, 2.0f);
    EXPECT_EQ (crt.camadasDesenhadas(), 2) << "resizing does not redraw it";
    // the overlay darkens: the scanline rows are more opaque than the rows between them
    EXPECT_GT (um.getPixelAt (590, 300).getAlpha(), um.getPixelAt (590, 301).getAlpha());
}

TEST (Lettering, TitleGlitchesPeriodicallyAndOnSnares)
{
    Cena c;
    // Periodic glitches start 3.7 s apart (0.05, 3.75, 7.45) and have ended by 0.08 s after each
    // start.
    for (const auto& [agora, glitch] : { std::pair { 0.05, 1.0f }, { 0.13, 0.0f }, { 1.0, 0.0f }, { 3.75, 1.0f }, { 3.83, 0.0f }, { 7.45, 1.0f } })
    {
        c.agora = agora;
        EXPECT_EQ (Titulo::glitch (c), glitch) << agora;
    }
    c.agora = 1.0;
    // The fringe rests at 1.5, doubles to 3.0 at a snare, and falls back with a 0.1 s time
    // constant: 0.1 s later it is 1.5 + 1.5·e^-1.
    EXPECT_FLOAT_EQ (Titulo::franja (c), 1.5f);
    c.tCaixa = 1.0;
    EXPECT_FLOAT_EQ (Titulo::franja (c), 3.0f);
    c.agora = 1.1;
    EXPECT_NEAR (Titulo::franja (c), 1.5f + 1.5f * std::exp (-1.0f), 1e-5f);
    // A glitch set to the current time forces full strength even off the periodic schedule.
    c.tGlitch = 1.1;
    EXPECT_NEAR (Titulo::glitch (c), 1.0f, 1e-6f);
}

TEST (Lettering, TitlePartsLaidInOrderAreTheWholeTitle)
{
    Cena c;
    Titulo inteiro (c), franjas (c, Titulo::Parte::franjas), cromo (c, Titulo::Parte::cromo), brilho (c, Titulo::Parte::brilhoENeon),
        contorno (c, Titulo::Parte::contornoELinhas);
    for (auto* t : { &inteiro, &franjas, &cromo, &brilho, &contorno })
        t->setSize (452, 200);
    // Paints the chosen parts in order over the same opaque background at the given scale, so the
    // split parts can be compared pixel for pixel with the whole title.
    const auto sobreOFundo = [] (std::initializer_list<Titulo*> quais, float escala) {
        juce::Image imagem (juce::Image::ARGB, juce::roundToInt (452 * escala), juce::roundToInt (200 * escala), true);
        juce::Graphics g (imagem);
        g.fillAll (juce::Colour (0xFF04100A));
        g.addTransform (juce::AffineTransform::scale (escala));
        for (auto* t : quais)
            t->paintEntireComponent (g, false);
        return imagem;
    };
    // Steady, with the highlight over the letters, on a snare, and glitching (the letters cut into bands).
    for (const double agora : { 1.0, 2.2, 2.5, 3.75 })
        for (const float escala : { 1.0f, 1.5f, 2.0f })
        {
            c.agora = agora;
            // With the snare at 2.45 s, the 2.5 s case is 0.05 s into the fringe's decay.
            c.tCaixa = 2.45;
            EXPECT_TRUE (iguais (sobreOFundo ({ &franjas, &cromo, &brilho, &contorno }, escala), sobreOFundo ({ &inteiro }, escala)))
                << agora << " s at " << escala;
        }

    // Between glitches the chrome and the outline stay still; the fringes follow the snare, the highlight
    // and the neon move.
    c.agora = 1.0;
    const auto antes = std::array { pintar (franjas), pintar (cromo), pintar (brilho), pintar (contorno) };
    c.agora = 2.5;
    EXPECT_FALSE (iguais (pintar (franjas), antes[0]));
    EXPECT_TRUE (iguais (pintar (cromo), antes[1]));
    EXPECT_FALSE (iguais (pintar (brilho), antes[2]));
    EXPECT_TRUE (iguais (pintar (contorno), antes[3]));
}

TEST (Lettering, SloganBeatClock)
{
    Cena c;
    FazOQ slogan (c);
    EXPECT_EQ (slogan.letras().size(), 5u) << "F, A, Z, O, Q; the spaces have no outline";

    c.tocando = true;
    c.bpm = 30.0f;
    // 60 / 30 BPM would give 2 s, so the expectation shows the period held at 1.5 s at this tempo.
    EXPECT_DOUBLE_EQ (FazOQ::batida (c).periodo, 1.5);
    c.bpm = 120.0f;
    c.tBatida = 2.0;
    c.agora = 2.25;
    c.batidas = 3;
    c.passoAtual = 2;
    // fase is (2.25 − 2.0) / 0.5 = 0.5. Here lado comes out at 1 with three beats counted. Ghosts
    // are expected at step 2 but not at −1, 4 or 15.
    auto b = FazOQ::batida (c);
    EXPECT_DOUBLE_EQ (b.periodo, 0.5);
    EXPECT_FLOAT_EQ (b.fase, 0.5f);
    EXPECT_FLOAT_EQ (b.lado, 1.0f);
    EXPECT_TRUE (b.fantasmas);
    for (const int passo : { -1, 4, 15 })
    {
        c.passoAtual = passo;
        EXPECT_FALSE (FazOQ::batida (c).fantasmas) << passo;
    }

    // each letter jumps 35 ms after the one before: the Q 0.14 s after the beat
    c.agora = 2.1;
    b = FazOQ::batida (c);
    EXPECT_GT (FazOQ::pulsoLetra (c, b, 2), 0.0f);
    EXPECT_EQ (FazOQ::pulsoLetra (c, b, 4), 0.0f);
    c.agora = 2.15;
    // Letter 4 is 0.01 s into its pulse, which decays with a 0.12 s time constant.
    EXPECT_NEAR (FazOQ::pulsoLetra (c, b, 4), std::exp (-0.01 / 0.12), 1e-5);

    // stopped: every 1.2 s at strength 0.35, always leaning the same way, never cyan ghosts
    c.tocando = false;
    c.passoAtual = 0;
    c.batidas = 3;
    for (const double agora : { 0.1, 1.3, 2.5, 3.59 })
    {
        c.agora = agora;
        b = FazOQ::batida (c);
        EXPECT_DOUBLE_EQ (b.periodo, 1.2);
        // The beat's origin is the start of the current 1.2 s slot; at 3.59 s that is 2.4 s.
        EXPECT_NEAR (b.origem, std::floor (agora / 1.2) * 1.2, 1e-12);
        EXPECT_FLOAT_EQ (b.forca, 0.35f);
        EXPECT_FLOAT_EQ (b.lado, 0.35f);
        EXPECT_FALSE (b.fantasmas);
    }
}

class EditorLayout : public PluginFixture
{
};

TEST_F (EditorLayout, ScenesAreStackedAndPlacedAsDesigned)
{
    quibadorSemAbertura (&processador);
    QuibadorEditor editor (processador);
    const auto& filhos = editor.getChildren();
    // Returns the index of the first child of the pointer's type, or −1 if there is none. The null
    // pointer argument only carries the type.
    const auto indice = [&filhos] (auto* tipo) {
        using T = std::remove_pointer_t<decltype (tipo)>;
        for (int i = 0; i < filhos.size(); ++i)
            if (dynamic_cast<T*> (filhos[i]) != nullptr)
                return i;
        return -1;
    };
    const int titulo = indice ((Titulo*) nullptr), tv = indice ((Tv*) nullptr), cabeca = indice ((Cabeca*) nullptr);
    const int teclado = indice ((TecladoTom*) nullptr), slogan = indice ((FazOQ*) nullptr), medidor = indice ((Medidor*) nullptr);
    const int abertura = indice ((Abertura*) nullptr), crt = indice ((Crt*) nullptr);
    const int programas = filhos.indexOf (&editor.seletorProgramas());
    EXPECT_LT (indice ((Knob*) nullptr), titulo);
    EXPECT_LT (titulo, programas);
    EXPECT_LT (programas, tv);
    EXPECT_LT (tv, cabeca);
    EXPECT_LT (cabeca, teclado);
    EXPECT_LT (medidor, slogan);
    // The intro sits directly under the CRT overlay.
    EXPECT_EQ (abertura, crt - 1);
    for (int i = crt + 1; i < filhos.size(); ++i) // only the framework's corner resizer lies above the overlay
        EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (filhos[i]), nullptr);
    EXPECT_FALSE (filhos[abertura]->isVisible());

    const std::pair<int, juce::Rectangle<int>> lugares[] = {
        { titulo, { 16, 10, 452, 200 } },
        { tv, { 474, 16, 390, 236 } },
        { slogan, { 474, 250, 390, 80 } },
        { cabeca, { 868, 0, 312, 330 } },
        { crt, { 0, 0, 1180, 854 } },
        { abertura, { 0, 0, 1180, 854 } },
    };
    for (const auto& [i, r] : lugares)
        EXPECT_EQ (filhos[i]->getBounds(), r) << i;
    for (const int i : { titulo, tv, cabeca, slogan, crt })
        EXPECT_FALSE (pegaRato (*filhos[i])) << i;

    // the face is drawn against the right edge of the head at its full height
    editor.setSize (826, 598);
    const auto imagem = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // s scales the 1180-wide design to the 826-wide snapshot. k maps the photo's 675 px height to
    // the head's 330 px, so the eye lies (465 − olho[0])·k in from the right edge.
    const float s = 826.0f / 1180.0f;
    const float k = 330.0f / 675.0f;
    const auto olho = imagem.getPixelAt (juce::roundToInt ((1180.0f - (465.0f - foto::olho[0]) * k) * s),
                                         juce::roundToInt (foto::olho[1] * k * s));
    EXPECT_TRUE (avermelhado (olho)) << olho.toDisplayString (true);
}
