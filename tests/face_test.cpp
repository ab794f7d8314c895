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

#include <cmath>

TEST (Face, ExpressionFromTheScene)
{
    Cena c;
    struct Caso
    {
        double agora, tDecreto, tGravado;
        bool piscando;
    };
    for (const auto& k : { Caso { 5.5, -9, -9, true }, Caso { 5.4, -9, -9, false }, Caso { 11.3, -9, -9, true },
                           Caso { 2.0, 1.8, -9, true }, Caso { 2.0, -9, 1.75, true }, Caso { 2.0, 1.7, 1.7, false } })
    {
        c.agora = k.agora;
        c.tDecreto = k.tDecreto;
        c.tGravado = k.tGravado;
        EXPECT_EQ (Cabeca::expressao (c).piscando, k.piscando) << k.agora << " " << k.tDecreto << " " << k.tGravado;
    }

    c = {};
    for (const auto& [env, queixo] : { std::pair { 0.02f, 0.21f }, { 0.67f, 7.0f }, { 1.0f, 7.0f }, { 0.0f, 0.0f } })
    {
        c.envMelodia = env;
        EXPECT_NEAR (Cabeca::expressao (c).queixo, queixo, 1e-5f) << env;
    }

    // with all stamps at -9 nothing glitches and the eye shimmers about 0.45
    c = {};
    for (double t = 0.0; t < 4.0; t += 0.1)
    {
        c.agora = t;
        const auto e = Cabeca::expressao (c);
        EXPECT_EQ (e.glitch, 0.0f);
        EXPECT_NEAR (e.olho, 0.45f, 0.08f + 1e-6f);
    }

    // snare hits shake the face only with the glitch knob above 0.05; the engine's glitch always does
    c = {};
    c.agora = 3.0;
    c.tCaixa = 3.0;
    c.glitch = 0.05f;
    EXPECT_EQ (Cabeca::expressao (c).glitch, 0.0f);
    c.glitch = 0.5f;
    EXPECT_FLOAT_EQ (Cabeca::expressao (c).glitch, 0.5f);
    c.glitch = 0.0f;
    c.tGlitch = 3.0;
    EXPECT_FLOAT_EQ (Cabeca::expressao (c).glitch, 1.0f);

    // LED: breathing 0.1..0.6 over pi seconds while stopped, a flash on every beat of the clock while playing
    c = {};
    const double pi = juce::MathConstants<double>::pi;
    c.agora = pi / 4;
    EXPECT_NEAR (Cabeca::expressao (c).led, 0.6f, 1e-5f);
    c.agora = 3 * pi / 4;
    EXPECT_NEAR (Cabeca::expressao (c).led, 0.1f, 1e-5f);
    c.agora = pi / 4 + pi;
    EXPECT_NEAR (Cabeca::expressao (c).led, 0.6f, 1e-5f);
    c.tocando = true;
    c.bpm = 120.0f;
    c.agora = 1.5;
    EXPECT_NEAR (Cabeca::expressao (c).led, 1.0f, 1e-5f);
    c.agora = 1.75;
    EXPECT_NEAR (Cabeca::expressao (c).led, std::exp (-0.25 / 0.12), 1e-5);
}

TEST (Face, GlitchThresholdJawAndBlinkLayers)
{
    const Rosto rosto;
    const auto face = [&rosto] (float queixo, bool piscando, float glitch) {
        return pintar ([&] (juce::Graphics& g) { rosto.desenhar (g, {}, 0.0f, queixo, piscando, glitch, 0.0f, 0.0f, 675.0f); },
                       465, 675);
    };
    const auto base = face (0.0f, false, 0.0f);
    EXPECT_TRUE (iguais (face (0.0f, false, 0.05f), base)) << "0.05 is still no glitch";
    const auto glitch = face (0.0f, false, 0.06f);
    EXPECT_FALSE (iguais (glitch, base));
    // the red ghost shows left of the face's outline, where the plain face is transparent
    int fantasmas = 0;
    for (int y = 100; y < 500; ++y)
        for (int x = 0; x < 232; ++x)
            if (base.getPixelAt (x, y).getAlpha() == 0 && glitch.getPixelAt (x, y).getAlpha() > 0)
                ++fantasmas;
    EXPECT_GT (fantasmas, 100);

    EXPECT_TRUE (iguais (face (0.4f, false, 0.0f), base)) << "a drop of 0.4 does not draw the jaw";
    EXPECT_FALSE (iguais (face (0.41f, false, 0.0f), base));

    // The jaw registers: dropped by up to 7 pixels it never opens a hole where the face was opaque, and
    // the mouth shows near-black red inside.
    for (int d = 1; d <= 7; ++d)
    {
        const auto aberto = face (float (d), false, 0.0f);
        int buracos = 0;
        for (int y = 0; y < 675; ++y)
            for (int x = 0; x < 465; ++x)
                if (base.getPixelAt (x, y).getAlpha() == 255 && aberto.getPixelAt (x, y).getAlpha() < 250)
                    ++buracos;
        EXPECT_EQ (buracos, 0) << d;
    }
    const auto boca = face (7.0f, false, 0.0f).getPixelAt (232, 449);
    EXPECT_LT (std::abs (boca.getRed() - 0x1E), 6) << boca.toDisplayString (true);
    EXPECT_LT (boca.getGreen(), 12);

    const auto piscando = face (0.0f, true, 0.0f);
    EXPECT_NE (piscando.getPixelAt (int (foto::olho[0]), int (foto::olho[1])), base.getPixelAt (int (foto::olho[0]), int (foto::olho[1])));
}

TEST (Face, DrawingOnlyTheOpaqueAreaLooksTheSame)
{
    // The face layers are drawn from views cropped to their content; at any scale and sub-pixel offset the
    // result must match drawing the whole image (no lights, the scan band above the face at time 0).
    const Rosto rosto;
    for (const auto& t : { juce::AffineTransform::scale (330.0f / 675.0f).translated (84.7f, 0.0f),
                           juce::AffineTransform::scale (1.37f).translated (-3.3f, 2.6f), juce::AffineTransform() })
    {
        const auto nosso = pintar ([&] (juce::Graphics& g) { rosto.desenhar (g, t, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f, 675.0f); }, 640, 700);
        const auto inteiro = pintar ([&] (juce::Graphics& g) {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (rosto.imagem, t);
        },
                                     640, 700);
        int diferentes = 0, maior = 0;
        for (int y = 0; y < 700; ++y)
            for (int x = 0; x < 640; ++x)
            {
                const auto a = nosso.getPixelAt (x, y), b = inteiro.getPixelAt (x, y);
                const int d = std::max ({ std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()) });
                diferentes += d > 0;
                maior = std::max (maior, d);
            }
        // the renderer's fixed-point sampling from another origin moves a few edge values slightly
        EXPECT_LE (maior, 12) << t.mat00;
        EXPECT_LT (diferentes, 640 * 700 / 200) << t.mat00;
    }
}
