/*
 * Checks the resources compiled into the binary and what the processor builds from them: the
 * named-resource lookup table, the three face images, the opening clip's audio format, the mouth
 * envelope taken from that clip, and the clip's playback. The Clip fixture runs a second processor
 * on the same transport beside the fixture's own and subtracts its output. What remains of each
 * block is then compared, sample by sample, with the embedded clip at the offset where playback
 * should be.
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

#include <cmath>

TEST (Resources, NamesSizesAndLookups)
{
    // The four names and files listed below must be the whole table, so a fifth resource fails
    // here rather than going unnoticed by the loop.
    ASSERT_EQ (BinaryData::namedResourceListSize, 4);
    const char* const nomes[] = { "rosto_png", "queixo_png", "piscada_png", "abertura_wav" };
    const char* const arquivos[] = { "rosto.png", "queixo.png", "piscada.png", "abertura.wav" };
    for (int i = 0; i < 4; ++i)
    {
        bool listado = false;
        // Searches the whole list instead of reading index i, so the test does not depend on the
        // order of the generated table.
        for (int j = 0; j < BinaryData::namedResourceListSize; ++j)
            if (juce::String (BinaryData::namedResourceList[j]) == nomes[i])
            {
                listado = true;
                EXPECT_STREQ (BinaryData::originalFilenames[j], arquivos[i]);
            }
        EXPECT_TRUE (listado) << nomes[i];
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (nomes[i]), arquivos[i]);
    }

    int tamanho = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("abertura_wav", tamanho), BinaryData::abertura_wav);
    // 360000 frames × 2 channels × 2 bytes is 1,440,000 bytes of samples, so the 44 bytes beyond
    // that are the file's headers.
    EXPECT_EQ (tamanho, 1440044);
    EXPECT_EQ (BinaryData::getNamedResource ("rosto_png", tamanho), BinaryData::rosto_png);
    EXPECT_EQ (tamanho, BinaryData::rosto_pngSize);
    // An unknown name, the original filename in place of the resource name, an empty string and
    // null must each return null and set the size to 0, overwriting the -1 set before each call.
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
        // In a PNG, the 8-byte signature and IHDR's length, type, width and height fill bytes 0 to
        // 23. So byte 24 is the bit depth, 25 the colour type and 28 the interlace method.
        const auto* b = reinterpret_cast<const unsigned char*> (dados);
        EXPECT_EQ (b[24], 8);
        EXPECT_EQ (b[25], 6);
        EXPECT_EQ (b[28], 0);
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> leitor (wav.createReaderFor (
        new juce::MemoryInputStream (BinaryData::abertura_wav, size_t (BinaryData::abertura_wavSize), false), true));
    ASSERT_NE (leitor, nullptr);
    EXPECT_EQ (leitor->numChannels, 2u);
    EXPECT_EQ (leitor->sampleRate, 48000.0);
    EXPECT_EQ (leitor->bitsPerSample, 16u);
    EXPECT_FALSE (leitor->usesFloatingPointData);
    // 360000 samples at 48000 Hz is 7.5 seconds of clip.
    EXPECT_EQ (leitor->lengthInSamples, 360000);

    // the eyes are where the lights are drawn, and the blink layer covers both of them and nothing else
    EXPECT_EQ (rosto.piscada.getPixelAt (int (foto::olho[0]), int (foto::olho[1])).getAlpha(), 255);
    // One more opaque point of the blink layer, then a transparent one.
    EXPECT_EQ (rosto.piscada.getPixelAt (160, 267).getAlpha(), 255);
    EXPECT_EQ (rosto.piscada.getPixelAt (232, 440).getAlpha(), 0);
    const auto olho = rosto.imagem.getPixelAt (int (foto::olho[0]) + 10, int (foto::olho[1])); // the red iris
    EXPECT_TRUE (vermelho (olho)) << olho.toDisplayString (true);
    EXPECT_TRUE (vermelho (rosto.imagem.getPixelAt (int (foto::led[0]) + 3, int (foto::led[1]) + 3)));
}

TEST (Resources, MouthEnvelopeOfTheClip)
{
    QuibadorProcessor p;
    // 450 envelope values for 360000 samples is one value per 800 samples, or 60 per second at
    // 48000 Hz, the frame size the next test builds on.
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
    // The envelope is scaled so that its loudest frame is exactly 1.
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
        // Left-channel frames hold 0.1, 0 and -0.4, and then the 799-sample tail holds 0.9.
        clip.setSample (0, i, i < 800 ? 0.1f : i < 1600 ? 0.0f
                                           : i < 2400   ? -0.4f
                                                        : 0.9f);
        clip.setSample (1, i, 1.0f);
    }
    const auto boca = envelopeBoca (clip, 48000.0);
    ASSERT_EQ (boca.size(), 3u);
    // Magnitudes 0.1, 0 and 0.4 divided by the largest, 0.4, give 0.25, 0 and 1. The negative
    // frame counts by its magnitude, and the 0.9 tail and the right channel's 1.0 play no part.
    EXPECT_FLOAT_EQ (boca[0], 0.25f);
    EXPECT_EQ (boca[1], 0.0f);
    EXPECT_EQ (boca[2], 1.0f);

    juce::AudioBuffer<float> silencio (2, 4000);
    silencio.clear();
    for (const float v : envelopeBoca (silencio, 48000.0))
        EXPECT_EQ (v, 0.0f);
    // 4000 / 800 gives 5 frames, all 0 for silence, so an all-zero clip does not produce a
    // division by zero.
    EXPECT_EQ (envelopeBoca (silencio, 48000.0).size(), 5u);
    // At 59 Hz a frame would be 59/60 of a sample, so no frame is made.
    EXPECT_TRUE (envelopeBoca (silencio, 59.0).empty()) << "a frame below one sample";
}

class Clip : public PluginFixture
{
protected:
    // The output of a twin processor that never plays the clip: the difference is the clip alone.
    QuibadorProcessor gemeo;
    // Same rate and block size as the fixture's host, so the two outputs line up sample for
    // sample.
    HostOffline hostGemeo { gemeo, TAXA, BLOCO };
    juce::AudioBuffer<float> audioGemeo { 2, BLOCO };

    // Renders one block on both and returns the largest |difference - expected clip sample|, where the clip
    // is expected from sample `inicio` of the embedded clip on (or silence when inicio < 0).
    float bloco2 (int64_t inicio)
    {
        juce::MidiBuffer m1, m2;
        host.processar (audio, m1);
        // The twin follows the fixture host's transport on every block, so the clip is the only
        // difference between the two outputs.
        hostGemeo.tocando = host.tocando;
        hostGemeo.processar (audioGemeo, m2);
        float pior = 0.0f;
        const auto& clip = processador.audioAbertura;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BLOCO; ++i)
            {
                const int64_t k = inicio + i;
                // Each channel is compared with the same channel of the clip. Past the clip's end,
                // or when inicio is negative, the expected difference is zero.
                const float esperado = inicio >= 0 && k < clip.getNumSamples() ? clip.getSample (c, int (k)) : 0.0f;
                pior = std::max (pior, std::abs (audio.getSample (c, i) - audioGemeo.getSample (c, i) - esperado));
            }
        return pior;
    }
};

TEST_F (Clip, PlaysOnRequestStopsOnSkipAndWhenTheHostPlays)
{
    // Before any request the two processors match to 1e-6.
    EXPECT_LT (bloco2 (-1), 1e-6f);
    processador.pedirAbertura = true;
    int64_t pos = 0;
    // Twenty consecutive blocks must each carry the clip at the running offset pos.
    for (int i = 0; i < 20; ++i, pos += BLOCO)
        EXPECT_LT (bloco2 (pos), 1e-5f) << "block " << i;
    processador.pararAbertura = true;
    EXPECT_LT (bloco2 (-1), 1e-6f) << "skipped: silent from the next block";

    processador.pedirAbertura = true;
    EXPECT_LT (bloco2 (0), 1e-5f) << "a new request starts from the beginning";
    host.tocando = true;
    EXPECT_LT (bloco2 (-1), 1e-6f) << "the host plays: the clip stops";
}

TEST_F (Clip, PlaysToItsEndOnce)
{
    processador.pedirAbertura = true;
    int64_t pos = 0;
    float pior = 0.0f;
    // Runs two blocks past the clip's 360000 samples, so the last blocks expect the clip's final
    // samples followed by silence.
    while (pos < 360000 + 2 * BLOCO)
    {
        pior = std::max (pior, bloco2 (pos));
        pos += BLOCO;
    }
    EXPECT_LT (pior, 1e-5f);
    // Once finished, the clip does not start again by itself.
    EXPECT_LT (bloco2 (-1), 1e-6f);
}
