/*
 * Tests the embedded images and intro clip, the clip's playback and mouth envelope, the face's
 * expression and drawing, the TV, CRT and lettering scenes, and how the editor stacks and places
 * them. Scenes are driven by setting fields of a Cena by hand and calling their static functions,
 * or by painting them with pintar into images that are then probed pixel by pixel or compared with
 * iguais. The Clip fixture runs the processor under test next to a twin that never plays the clip,
 * so the per-sample difference of their outputs isolates the clip.
 */
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "processor/Entradas.h"
#include "scenes/Rosto.h"
#include "scenes/Titulo.h"
#include "scenes/Tv.h"
#include "scenes/Ui.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// True when the component takes clicks itself or passes them to its children; overlay scenes must
// return false so clicks reach the controls beneath.
bool pegaRato (const juce::Component& c)
{
    bool proprio = false, filhos = false;
    c.getInterceptsMouseClicks (proprio, filhos);
    return proprio || filhos;
}

// vermelho demands bright red, while avermelhado only needs red to lead green by 30 and blue by
// 20, so a dim red such as (110, 60, 70) passes avermelhado but not vermelho.
bool vermelho (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 110; }
bool avermelhado (juce::Colour c) { return c.getRed() > 100 && c.getRed() > c.getGreen() + 30 && c.getRed() > c.getBlue() + 20; }
// For example (100, 200, 50) counts as green and (130, 200, 50) does not.
bool verde (juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 120; }
} // namespace

// ---- embedded resources and the intro clip ----

TEST (Resources, NamesSizesAndLookups)
{
    // Each of the four resource names must appear in the list with its original filename and must
    // also resolve through the direct filename lookup.
    ASSERT_EQ (BinaryData::namedResourceListSize, 4);
    const char* const nomes[] = { "rosto_png", "queixo_png", "piscada_png", "abertura_wav" };
    const char* const arquivos[] = { "rosto.png", "queixo.png", "piscada.png", "abertura.wav" };
    for (int i = 0; i < 4; ++i)
    {
        // Set when the name is found anywhere in the list; if a name were listed twice, each
        // entry's filename would be checked.
        bool listado = false;
        for (int j = 0; j < BinaryData::namedResourceListSize; ++j)
            if (juce::String (BinaryData::namedResourceList[j]) == nomes[i])
            {
                listado = true;
                EXPECT_STREQ (BinaryData::originalFilenames[j], arquivos[i]);
            }
        EXPECT_TRUE (listado) << nomes[i];
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (nomes[i]), arquivos[i]);
    }

    // Starts at -1 so the test can tell that the lookup wrote the size.
    int tamanho = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("abertura_wav", tamanho), BinaryData::abertura_wav);
    // 360000 frames of 2 channels at 2 bytes each is 1440000 data bytes, plus a 44-byte WAV
    // header.
    EXPECT_EQ (tamanho, 1440044);
    EXPECT_EQ (BinaryData::getNamedResource ("rosto_png", tamanho), BinaryData::rosto_png);
    EXPECT_EQ (tamanho, BinaryData::rosto_pngSize);
    // A name that is not a resource, a filename given in place of a resource name, an empty name
    // and a null pointer must all return null and set the size to 0.
    for (const char* estranho : { "nada_png", "rosto.png", "", static_cast<const char*> (nullptr) })
    {
        tamanho = -1;
        EXPECT_EQ (BinaryData::getNamedResource (estranho, tamanho), nullptr);
        EXPECT_EQ (tamanho, 0);
    }
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("nada_png"), nullptr);
}

TEST (Resources, FaceLayersAndClipHaveTheirFormats)
{
    // The three layers are drawn over one another, so they must share one size.
    const Rosto rosto;
    for (const auto* imagem : { &rosto.imagem, &rosto.queixo, &rosto.piscada })
    {
        ASSERT_TRUE (imagem->isValid());
        EXPECT_EQ (imagem->getWidth(), 465);
        EXPECT_EQ (imagem->getHeight(), 675);
        EXPECT_TRUE (imagem->hasAlphaChannel());
    }
    // PNG signature, IHDR: 8-bit RGBA (colour type 6), not interlaced
    for (const auto* dados : { BinaryData::rosto_png, BinaryData::queixo_png, BinaryData::piscada_png })
    {
        // Offsets count the 8-byte signature, the chunk's length and type fields and the 4-byte
        // width and height, so bit depth lands at 24, colour type at 25 and interlace method at
        // 28.
        const auto* b = reinterpret_cast<const unsigned char*> (dados);
        EXPECT_EQ (b[24], 8);
        EXPECT_EQ (b[25], 6);
        EXPECT_EQ (b[28], 0);
    }

    juce::WavAudioFormat wav;
    // The false flag makes the stream read the embedded bytes in place rather than keep its own
    // copy.
    std::unique_ptr<juce::AudioFormatReader> leitor (wav.createReaderFor (
        new juce::MemoryInputStream (BinaryData::abertura_wav, size_t (BinaryData::abertura_wavSize), false), true));
    ASSERT_NE (leitor, nullptr);
    EXPECT_EQ (leitor->numChannels, 2u);
    EXPECT_EQ (leitor->sampleRate, 48000.0);
    EXPECT_EQ (leitor->bitsPerSample, 16u);
    EXPECT_FALSE (leitor->usesFloatingPointData);
    // 360000 samples at 48 kHz is 7.5 seconds.
    EXPECT_EQ (leitor->lengthInSamples, 360000);

    // the eyes are where the lights are drawn, and the blink layer covers both of them and nothing else
    EXPECT_EQ (rosto.piscada.getPixelAt (int (foto::olho[0]), int (foto::olho[1])).getAlpha(), 255);
    // A second point that the blink layer must cover, followed by one lower down that it must
    // leave clear.
    EXPECT_EQ (rosto.piscada.getPixelAt (160, 267).getAlpha(), 255);
    EXPECT_EQ (rosto.piscada.getPixelAt (232, 440).getAlpha(), 0);
    // Probed 10 pixels right of the eye's centre.
    const auto olho = rosto.imagem.getPixelAt (int (foto::olho[0]) + 10, int (foto::olho[1])); // the red iris
    EXPECT_TRUE (vermelho (olho)) << olho.toDisplayString (true);
    EXPECT_TRUE (vermelho (rosto.imagem.getPixelAt (int (foto::led[0]) + 3, int (foto::led[1]) + 3)));
}

TEST (Resources, MouthEnvelopeOfTheClip)
{
    QuibadorProcessor p;
    // One value per 800-sample frame: 360000 / 800 = 450, and 800 samples at 48 kHz is 1/60 s.
    ASSERT_EQ (p.bocaAbertura.size(), 450u);
    EXPECT_EQ (p.taxaAbertura, 48000.0);
    EXPECT_EQ (p.audioAbertura.getNumSamples(), 360000);
    float maior = 0.0f;
    for (const float v : p.bocaAbertura)
    {
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 1.0f);
        maior = std::max (maior, v);
    }
    // The loudest frame maps to exactly 1, so the envelope is scaled by its own maximum.
    EXPECT_EQ (maior, 1.0f);
    EXPECT_EQ (p.bocaAbertura.front(), 0.0f) << "the clip starts with silence";
}

TEST (Resources, EnvelopeUsesWholeFramesOfTheLeftChannel)
{
    // 3 whole frames of 800 samples and a loud tail of 799 that must be ignored; the right channel is
    // louder still and must be ignored too.
    juce::AudioBuffer<float> clip (2, 3 * 800 + 799);
    clip.clear();
    for (int i = 0; i < clip.getNumSamples(); ++i)
    {
        // Left channel per frame: 0.1, 0, |-0.4|, then a 0.9 tail; relative to the loudest whole
        // frame (0.4) these give 0.25, 0 and 1, so any contribution from the tail or the right
        // channel would show.
        clip.setSample (0, i, i < 800 ? 0.1f : i < 1600 ? 0.0f : i < 2400 ? -0.4f : 0.9f);
        clip.setSample (1, i, 1.0f);
    }
    const auto boca = envelopeBoca (clip, 48000.0);
    ASSERT_EQ (boca.size(), 3u);
    EXPECT_FLOAT_EQ (boca[0], 0.25f);
    EXPECT_EQ (boca[1], 0.0f);
    EXPECT_EQ (boca[2], 1.0f);

    juce::AudioBuffer<float> silencio (2, 4000);
    silencio.clear();
    for (const float v : envelopeBoca (silencio, 48000.0))
        EXPECT_EQ (v, 0.0f);
    // 4000 / 800 = 5 frames; silent frames must stay exactly 0 even though the largest frame value
    // is 0.
    EXPECT_EQ (envelopeBoca (silencio, 48000.0).size(), 5u);
    // At 59 Hz a frame would be 59 / 60 of a sample, so no frame is produced.
    EXPECT_TRUE (envelopeBoca (silencio, 59.0).empty()) << "a frame below one sample";
}

// Renders matching blocks on the processor under test and on the twin and measures how far their
// difference is from the expected stretch of the clip.
class Clip : public PluginFixture
{
protected:
    // The output of a twin processor that never plays the clip: the difference is the clip alone.
    QuibadorProcessor gemeo;
    // Same rate and block size as the main host, so both render the same spans of time.
    HostOffline hostGemeo { gemeo, TAXA, BLOCO };
    juce::AudioBuffer<float> audioGemeo { 2, BLOCO };

    // Renders one block on both and returns the largest |difference - expected clip sample|, where the clip
    // is expected from sample `inicio` of the embedded clip on (or silence when inicio < 0).
    float bloco2 (int64_t inicio)
    {
        juce::MidiBuffer m1, m2;
        host.processar (audio, m1);
        // Copying the transport state keeps the twin in step, so anything that depends on playing
        // cancels out of the difference.
        hostGemeo.tocando = host.tocando;
        hostGemeo.processar (audioGemeo, m2);
        float pior = 0.0f;
        const auto& clip = processador.audioAbertura;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BLOCO; ++i)
            {
                const int64_t k = inicio + i;
                // Positions past the clip's end expect silence, which checks that playback stops
                // at the end.
                const float esperado = inicio >= 0 && k < clip.getNumSamples() ? clip.getSample (c, int (k)) : 0.0f;
                pior = std::max (pior, std::abs (audio.getSample (c, i) - audioGemeo.getSample (c, i) - esperado));
            }
        return pior;
    }
};

TEST_F (Clip, PlaysOnRequestStopsOnSkipAndWhenTheHostPlays)
{
    // No request yet: the two outputs must agree.
    EXPECT_LT (bloco2 (-1), 1e-6f);
    processador.pedirAbertura = true;
    int64_t pos = 0;
    // Twenty consecutive blocks must match consecutive stretches of the clip, with no gap or
    // repeat across block boundaries.
    for (int i = 0; i < 20; ++i, pos += BLOCO)
        EXPECT_LT (bloco2 (pos), 1e-5f) << "block " << i;
    processador.pararAbertura = true;
    EXPECT_LT (bloco2 (-1), 1e-6f) << "skipped: silent from the next block";

    processador.pedirAbertura = true;
    EXPECT_LT (bloco2 (0), 1e-5f) << "a new request starts from the beginning";
    // The twin copies this flag too, so only the stopped clip can make the outputs differ.
    host.tocando = true;
    EXPECT_LT (bloco2 (-1), 1e-6f) << "the host plays: the clip stops";
}

TEST_F (Clip, PlaysToItsEndOnce)
{
    processador.pedirAbertura = true;
    int64_t pos = 0;
    float pior = 0.0f;
    // Runs two blocks past the clip's 360000 samples, so the end and the silence after it are both
    // checked.
    while (pos < 360000 + 2 * BLOCO)
    {
        pior = std::max (pior, bloco2 (pos));
        pos += BLOCO;
    }
    EXPECT_LT (pior, 1e-5f);
    // Once finished, the clip does not start again without a new request.
    EXPECT_LT (bloco2 (-1), 1e-6f);
}

// ---- the face ----

TEST (Face, ExpressionFromTheScene)
{
    Cena c;
    struct Caso
    {
        double agora, tDecreto, tGravado;
        bool piscando;
    };
    // Blinks at 5.5 s but not at 5.4 s, again at 11.3 s, and for a short while after tDecreto (0.2
    // s before) or tGravado (0.25 s before), but not 0.3 s after both.
    for (const auto& k : { Caso { 5.5, -9, -9, true }, Caso { 5.4, -9, -9, false }, Caso { 11.3, -9, -9, true },
                           Caso { 2.0, 1.8, -9, true }, Caso { 2.0, -9, 1.75, true }, Caso { 2.0, 1.7, 1.7, false } })
    {
        c.agora = k.agora;
        c.tDecreto = k.tDecreto;
        c.tGravado = k.tGravado;
        EXPECT_EQ (Cabeca::expressao (c).piscando, k.piscando) << k.agora << " " << k.tDecreto << " " << k.tGravado;
    }

    // Reset to defaults between groups so earlier stamps do not leak in; melody envelope 0.02
    // gives a jaw drop of 0.21, and 0.67 already reaches the 7-pixel limit.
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
    // A snare stamped at the current time.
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
    // A period of pi seconds: 0.6 at pi/4, 0.1 at 3pi/4 and 0.6 again one period later.
    c.agora = pi / 4;
    EXPECT_NEAR (Cabeca::expressao (c).led, 0.6f, 1e-5f);
    c.agora = 3 * pi / 4;
    EXPECT_NEAR (Cabeca::expressao (c).led, 0.1f, 1e-5f);
    c.agora = pi / 4 + pi;
    EXPECT_NEAR (Cabeca::expressao (c).led, 0.6f, 1e-5f);
    c.tocando = true;
    c.bpm = 120.0f;
    // At 120 bpm the beat is 0.5 s, so 1.5 s falls on a beat and the LED is full.
    c.agora = 1.5;
    EXPECT_NEAR (Cabeca::expressao (c).led, 1.0f, 1e-5f);
    c.agora = 1.75;
    // A quarter second after the beat the flash has decayed as exp(-0.25 / 0.12), about 0.12.
    EXPECT_NEAR (Cabeca::expressao (c).led, std::exp (-0.25 / 0.12), 1e-5);
}

TEST (Face, GlitchThresholdJawAndBlinkLayers)
{
    const Rosto rosto;
    // Paints the face alone on a 465 by 675 image, with an identity transform and a height of 675.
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
    // Counts pixels in the left half of rows 100 to 499 that the glitched face fills and the plain
    // face leaves transparent.
    for (int y = 100; y < 500; ++y)
        for (int x = 0; x < 232; ++x)
            if (base.getPixelAt (x, y).getAlpha() == 0 && glitch.getPixelAt (x, y).getAlpha() > 0)
                ++fantasmas;
    EXPECT_GT (fantasmas, 100);

    // 0.4 is the last drop that leaves the picture unchanged; 0.41 already redraws the jaw.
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
    // A point inside the open mouth with the full 7-pixel drop.
    const auto boca = face (7.0f, false, 0.0f).getPixelAt (232, 449);
    EXPECT_LT (std::abs (boca.getRed() - 0x1E), 6) << boca.toDisplayString (true);
    EXPECT_LT (boca.getGreen(), 12);

    const auto piscando = face (0.0f, true, 0.0f);
    // The blink layer changes the eye pixel.
    EXPECT_NE (piscando.getPixelAt (int (foto::olho[0]), int (foto::olho[1])), base.getPixelAt (int (foto::olho[0]), int (foto::olho[1])));
}

TEST (Face, DrawingOnlyTheOpaqueAreaLooksTheSame)
{
    // The face layers are drawn from views cropped to their content; at any scale and sub-pixel offset the
    // result must match drawing the whole image (no lights, the scan band above the face at time 0).
    const Rosto rosto;
    // A shrink to 330 pixels high with a fractional horizontal shift, an enlargement by 1.37 with
    // negative fractional offsets, and the identity.
    for (const auto& t : { juce::AffineTransform::scale (330.0f / 675.0f).translated (84.7f, 0.0f),
                           juce::AffineTransform::scale (1.37f).translated (-3.3f, 2.6f), juce::AffineTransform() })
    {
        const auto nosso = pintar ([&] (juce::Graphics& g) { rosto.desenhar (g, t, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f, 675.0f); }, 640, 700);
        const auto inteiro = pintar ([&] (juce::Graphics& g) {
            // The reference whole-image drawing uses high resampling quality.
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (rosto.imagem, t);
        }, 640, 700);
        int diferentes = 0, maior = 0;
        for (int y = 0; y < 700; ++y)
            for (int x = 0; x < 640; ++x)
            {
                const auto a = nosso.getPixelAt (x, y), b = inteiro.getPixelAt (x, y);
                // Largest difference over alpha, red and green for this pixel.
                const int d = std::max ({ std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()) });
                diferentes += d > 0;
                maior = std::max (maior, d);
            }
        // the renderer's fixed-point sampling from another origin moves a few edge values slightly
        EXPECT_LE (maior, 12) << t.mat00;
        // Fewer than one pixel in 200 may differ: 640 * 700 / 200 = 2240.
        EXPECT_LT (diferentes, 640 * 700 / 200) << t.mat00;
    }
}

// ---- TV and CRT ----

TEST (Screens, TelevisionPicturesAndMarks)
{
    Cena c;
    Tv tv (c);
    tv.setSize (390, 236);
    // The LED sits 27 and 13 pixels in from the bottom-right corner; REC is at (330, 25).
    const int ledX = 390 - 27, ledY = 236 - 13;
    const int recX = 12 + 366 - 48, recY = 12 + 13;

    c.gravando = true;
    c.agora = 0.3;
    // Recording but with the transport stopped: red LED and no REC mark.
    auto parado = pintar (tv);
    EXPECT_TRUE (vermelho (parado.getPixelAt (ledX, ledY))) << parado.getPixelAt (ledX, ledY).toDisplayString (true);
    EXPECT_FALSE (vermelho (parado.getPixelAt (recX, recY))) << "no REC while stopped";
    // One frame later at 30 frames per second.
    c.agora = 0.3 + 1.0 / 30.0;
    EXPECT_FALSE (iguais (pintar (tv), parado)) << "the snow changes every frame";

    c.tocando = true;
    c.passoAtual = 15;
    auto tocando = pintar (tv);
    EXPECT_TRUE (verde (tocando.getPixelAt (ledX, ledY))) << tocando.getPixelAt (ledX, ledY).toDisplayString (true);
    EXPECT_TRUE (avermelhado (tocando.getPixelAt (recX, recY))) << "REC";
    EXPECT_TRUE (avermelhado (tocando.getPixelAt (195, 50))) << "the star's top point";
    // the screen's vignette darkens its edges, so the step bar is compared with itself
    const int barraY = 12 + 200 - 4, fimBarra = 12 + 10 + 344;
    const auto cheia = tocando.getPixelAt (fimBarra, barraY);

    c.passoAtual = 0;
    c.agora = 0.7;
    tocando = pintar (tv);
    // At 0.7 s the fraction of the second is past 0.6, so REC is hidden.
    EXPECT_FALSE (avermelhado (tocando.getPixelAt (recX, recY))) << "REC is off for the last 0.4 s of each second";
    EXPECT_GT (cheia.getGreen(), tocando.getPixelAt (fimBarra, barraY).getGreen() + 20) << "step 15 fills the bar, step 0 does not";
    // One sixteenth of 344 is 21.5 pixels, so x = 37 lies inside the filled part from x = 22 and x
    // = 52 lies past it.
    EXPECT_GT (tocando.getPixelAt (12 + 10 + 15, barraY).getGreen(), tocando.getPixelAt (12 + 10 + 30, barraY).getGreen() + 40)
        << "step 0 fills one sixteenth";

    c.compasso = 6;
    c.secao = -1;
    EXPECT_EQ (Tv::legenda (c, "IV"), "IV   COMPASSO 3/4");
    // Section 0 appends INTRO; -1 appends nothing.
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
    // The periodic glitch has strength 0.6 at 3.35 s and is gone by 3.5 s; the engine's glitch is
    // full at its own stamp and over 0.3 s later.
    for (const auto& k : { Caso { 3.35, -9, 0.6f }, Caso { 3.5, -9, 0.0f }, Caso { 1.0, -9, 0.0f }, Caso { 1.0, 1.0, 1.0f },
                           Caso { 1.3, 1.0, 0.0f } })
    {
        c.agora = k.agora;
        c.tGlitch = k.tGlitch;
        EXPECT_NEAR (Crt::forcaGlitch (c), k.forca, 1e-6f) << k.agora;
    }

    c = {};
    c.agora = 1.0;
    Crt crt (c);
    // The overlay never takes clicks.
    EXPECT_FALSE (pegaRato (crt));
    crt.setSize (1180, 854);
    const auto um = pintar (crt, 1.0f);
    // Painting again at the same scale reuses the cached layer.
    pintar (crt, 1.0f);
    EXPECT_EQ (crt.camadasDesenhadas(), 1);
    // A new scale redraws it and records that scale.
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

// ---- title and slogan ----

TEST (Lettering, TitleGlitchesPeriodicallyAndOnSnares)
{
    Cena c;
    // Glitch windows open at 0.05 s, 3.75 s and 7.45 s and have closed by 0.13 s and 3.83 s.
    for (const auto& [agora, glitch] : { std::pair { 0.05, 1.0f }, { 0.13, 0.0f }, { 1.0, 0.0f }, { 3.75, 1.0f }, { 3.83, 0.0f }, { 7.45, 1.0f } })
    {
        c.agora = agora;
        EXPECT_EQ (Titulo::glitch (c), glitch) << agora;
    }
    c.agora = 1.0;
    // Base fringe 1.5, doubled by a snare at the same instant, then decaying: 0.1 s later 1.5 +
    // 1.5 * exp(-1), a 0.1 s time constant.
    EXPECT_FLOAT_EQ (Titulo::franja (c), 1.5f);
    c.tCaixa = 1.0;
    EXPECT_FLOAT_EQ (Titulo::franja (c), 3.0f);
    c.agora = 1.1;
    EXPECT_NEAR (Titulo::franja (c), 1.5f + 1.5f * std::exp (-1.0f), 1e-5f);
    c.tGlitch = 1.1;
    EXPECT_NEAR (Titulo::glitch (c), 1.0f, 1e-6f);
}

TEST (Lettering, SloganBeatClock)
{
    Cena c;
    FazOQ slogan (c);
    // Only the five letters with outlines are kept.
    EXPECT_EQ (slogan.letras().size(), 5u) << "F, A, Z, O, Q; the spaces have no outline";

    c.tocando = true;
    c.bpm = 30.0f;
    // At 30 bpm the period is 1.5 s, while at 120 bpm it is 0.5 s.
    EXPECT_DOUBLE_EQ (FazOQ::batida (c).periodo, 1.5);
    c.bpm = 120.0f;
    c.tBatida = 2.0;
    c.agora = 2.25;
    c.batidas = 3;
    c.passoAtual = 2;
    // Phase (2.25 - 2.0) / 0.5 = 0.5; step 2 shows ghosts, while steps -1, 4 and 15 below do not.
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
    // At 0.1 s after the beat, letter 2 (70 ms delay) has jumped and the Q (140 ms) has not.
    EXPECT_GT (FazOQ::pulsoLetra (c, b, 2), 0.0f);
    EXPECT_EQ (FazOQ::pulsoLetra (c, b, 4), 0.0f);
    c.agora = 2.15;
    // At 2.15 s the Q is 0.01 s into its decay.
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
        // The origin is the last multiple of 1.2 s, for example 3.59 gives 2.4.
        EXPECT_NEAR (b.origem, std::floor (agora / 1.2) * 1.2, 1e-12);
        EXPECT_FLOAT_EQ (b.forca, 0.35f);
        EXPECT_FLOAT_EQ (b.lado, 0.35f);
        EXPECT_FALSE (b.fantasmas);
    }
}

// ---- in the editor ----

TEST_F (PluginFixture, ScenesAreStackedAndPlacedAsDesigned)
{
    quibadorSemAbertura (&processador);
    QuibadorEditor editor (processador);
    const auto& filhos = editor.getChildren();
    // Returns the index of the first child of the pointer's type, or -1; the null argument only
    // carries the type.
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
    // Child order is drawing order, later children on top: knobs under the title, the TV under the
    // head, and so on.
    EXPECT_LT (indice ((Knob*) nullptr), titulo);
    EXPECT_LT (titulo, programas);
    EXPECT_LT (programas, tv);
    EXPECT_LT (tv, cabeca);
    EXPECT_LT (cabeca, teclado);
    EXPECT_LT (medidor, slogan);
    // The intro scene sits directly under the CRT overlay and starts hidden.
    EXPECT_EQ (abertura, crt - 1);
    for (int i = crt + 1; i < filhos.size(); ++i) // only the framework's corner resizer lies above the overlay
        EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (filhos[i]), nullptr);
    EXPECT_FALSE (filhos[abertura]->isVisible());

    // Bounds at the editor's 1180 by 854 layout.
    const std::pair<int, juce::Rectangle<int>> lugares[] = {
        { titulo, { 16, 10, 452, 200 } }, { tv, { 474, 16, 390, 236 } }, { slogan, { 474, 250, 390, 80 } },
        { cabeca, { 868, 0, 312, 330 } }, { crt, { 0, 0, 1180, 854 } }, { abertura, { 0, 0, 1180, 854 } },
    };
    // Each expected rectangle is checked against the child at its index.
    for (const auto& [i, r] : lugares)
        EXPECT_EQ (filhos[i]->getBounds(), r) << i;
    // None of these scenes may block clicks to the controls they cover.
    for (const int i : { titulo, tv, cabeca, slogan, crt })
        EXPECT_FALSE (pegaRato (*filhos[i])) << i;

    // the face is drawn against the right edge of the head at its full height
    editor.setSize (826, 598);
    const auto imagem = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const float s = 826.0f / 1180.0f;
    const float k = 330.0f / 675.0f;
    // The photo is scaled to the head's 330-pixel height and aligned to x = 1180, so its eye lies
    // (465 - eye x) * k left of that edge, then scaled to the snapshot.
    const auto olho = imagem.getPixelAt (juce::roundToInt ((1180.0f - (465.0f - foto::olho[0]) * k) * s),
                                         juce::roundToInt (foto::olho[1] * k * s));
    EXPECT_TRUE (avermelhado (olho)) << olho.toDisplayString (true);
}
