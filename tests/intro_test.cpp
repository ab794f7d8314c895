/*
 * Tests the intro scene and how the editor and processor drive it. The timeline helpers (the
 * counter, the typed credit line, the binary digits and the mouth opening read from an envelope)
 * are checked as plain functions. Frames rendered at chosen times are checked pixel by pixel,
 * along with the skip click that jumps to the 6 s frame and hides the scene. Editor tests check
 * that the intro shows once per processor, that it asks for the clip to start and stop through the
 * processor's flags, and that it is not shown again after loading a state marked "apresentado".
 * The C entry points are checked to ignore null and foreign pointers, to act on the plug-in's own
 * classes, and to write portrait video frames.
 */
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "processor/Entradas.h"
#include "scenes/Abertura.h"

namespace
{
// Draws the scene at time t into a cleared (transparent) ARGB image of the component's size times
// escala. The transform lets cena_ keep drawing in component coordinates; for example, 1180x854 at
// escala 0.5 gives a 590x427 image.
juce::Image cenaEm (Abertura& a, double t, float escala = 1.0f)
{
    juce::Image imagem (juce::Image::ARGB, juce::roundToInt (float (a.getWidth()) * escala),
                        juce::roundToInt (float (a.getHeight()) * escala), true);
    juce::Graphics g (imagem);
    g.addTransform (juce::AffineTransform::scale (escala));
    a.cena_ (g, t);
    return imagem;
}

// A processor and an editor of other classes, for the entry points to refuse.
struct OutroProcessador : juce::AudioProcessor
{
    // Every override returns a fixed value or does nothing. The type exists so the entry points
    // receive a juce::AudioProcessor that is not the plug-in's processor.
    const juce::String getName() const override { return "outro"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Abertura is given the scene, the rain and the envelope. They are declared before it, so they are
// constructed first. The rain stays 1180x854 even when a portrait size is passed.
struct Cenario
{
    Cena cena;
    Chuva chuva { 1180, 854 };
    std::vector<float> envelope;
    Abertura abertura { cena, chuva, envelope };
    Cenario (int w = 1180, int h = 854) { abertura.setSize (w, h); }
};
} // namespace

TEST (Intro, TimelineTextsAndVoice)
{
    // The counter stays at zeros until the roll starts and reaches 24600 by 5.4 s. Halfway
    // through, at 5.0 s, int (0.5 * 24600) = 12300 is padded to five digits as "12300".
    for (const auto& [t, texto] : { std::pair { 4.0, "00000" }, { 4.6, "00000" }, { 5.4, "24600" }, { 7.0, "24600" }, { 0.0, "00000" } })
        EXPECT_EQ (Abertura::contador (t), texto) << t;
    EXPECT_EQ (Abertura::contador (5.0), juce::String (int (0.5 * 24600.0)).paddedLeft ('0', 5));

    const juce::String credito (Abertura::CREDITO);
    EXPECT_EQ (Abertura::linhaCredito (0.71), "> _");
    // At 1.05 s, ten characters are typed, followed by the "_" cursor. At 1.35 s, nineteen are
    // typed and the cursor slot shows a space.
    EXPECT_EQ (Abertura::linhaCredito (1.05), "> " + credito.substring (0, 10) + "_");
    EXPECT_EQ (Abertura::linhaCredito (1.35), "> " + credito.substring (0, 19) + " ");
    EXPECT_EQ (Abertura::linhaCredito (2.4), "> " + credito + " ");

    const auto d = Abertura::digitos (1.0, 64);
    EXPECT_EQ (d.length(), 64);
    EXPECT_TRUE (d.containsOnly ("01"));
    // The digits are a function of the time quantised to thirtieths of a second. A shorter length
    // gives a prefix of the same string.
    EXPECT_EQ (Abertura::digitos (1.01, 64), d) << "holds for a thirtieth of a second";
    EXPECT_NE (Abertura::digitos (1.04, 64), d);
    EXPECT_EQ (Abertura::digitos (1.0, 40), d.substring (0, 40));

    Cenario c;
    for (const double t : { 0.0, 3.0, 6.5 })
        EXPECT_EQ (c.abertura.voz (t), 0.5f) << "no envelope: a half-open mouth";
    // Fewer than two envelope values fall back to 0.5.
    c.envelope = { 0.7f };
    EXPECT_EQ (c.abertura.voz (0.0), 0.5f) << "one value is treated as none";
    // The test's times imply values 1/60 s apart. At 0.5/60 s the result is halfway from 0 to 1,
    // giving 0.5. At 1.25/60 s it is a quarter of the way from 1.0 to 0.2, giving 1 - 0.25 * 0.8 =
    // 0.8.
    c.envelope = { 0.0f, 1.0f, 0.2f };
    EXPECT_FLOAT_EQ (c.abertura.voz (0.5 / 60.0), 0.5f);
    EXPECT_FLOAT_EQ (c.abertura.voz (1.25 / 60.0), 0.8f);
}

TEST (Intro, PowerOnLineAtAThirdOfASecond)
{
    Cenario c;
    const auto imagem = cenaEm (c.abertura, 0.35);
    // Smoothstep growth from 2 px to 854 px between 0.3 s and 0.7 s. At 0.35 s, x = 0.125, so x²(3
    // - 2x) = 0.04297 and altura = 38.6. The top edge is then round (427 - 19.3) = 408, so row 410
    // is lit and row 405 is dark.
    const double x = (0.35 - 0.3) / 0.4;
    const double altura = 2.0 + 852.0 * x * x * (3.0 - 2.0 * x);
    const int topo = juce::roundToInt (427.0 - altura / 2.0);
    EXPECT_GT (imagem.getPixelAt (1, 427).getBrightness(), 0.5f) << "the line spans the whole width";
    EXPECT_GT (imagem.getPixelAt (1178, 427).getBrightness(), 0.5f);
    EXPECT_GT (imagem.getPixelAt (590, topo + 2).getBrightness(), 0.5f);
    EXPECT_LT (imagem.getPixelAt (590, topo - 3).getBrightness(), 0.05f);
    EXPECT_LT (imagem.getPixelAt (590, 10).getBrightness(), 0.05f) << "no rain yet";
}

TEST (Intro, SkipFreezesTheSixSecondFrameAndHides)
{
    Cenario c;
    int pulos = 0;
    c.abertura.aoPular = [&pulos] { ++pulos; };

    // never started: the first paint hides it
    c.abertura.setVisible (true);
    // Taking a snapshot runs paint. A scene that was never started hides itself there.
    c.abertura.createComponentSnapshot (c.abertura.getLocalBounds());
    EXPECT_FALSE (c.abertura.isVisible());

    c.cena.agora = 10.0;
    c.abertura.comecar();
    EXPECT_TRUE (c.abertura.isVisible());
    EXPECT_EQ (c.abertura.inicio, 10.0);
    // At agora 12, inicio 6 puts the timeline at 6 s. The timeline jumps forward, and the callback
    // fires once.
    c.cena.agora = 12.0;
    const auto clique = rato (c.abertura, { 100.0f, 100.0f }, { 100.0f, 100.0f });
    c.abertura.mouseDown (clique);
    EXPECT_EQ (pulos, 1);
    EXPECT_EQ (c.abertura.inicio, 6.0);
    c.abertura.mouseDown (clique);
    EXPECT_EQ (pulos, 1) << "a second click changes nothing";
    EXPECT_EQ (c.abertura.inicio, 6.0);

    c.cena.agora += 1.0 / 30.0;
    c.abertura.createComponentSnapshot (c.abertura.getLocalBounds());
    ASSERT_TRUE (c.abertura.quadro.isValid());
    EXPECT_TRUE (iguais (c.abertura.quadro, cenaEm (c.abertura, 6.0))) << "the frozen frame is the scene at 6 s";
    EXPECT_TRUE (c.abertura.isVisible());

    // 13.1 is 7.1 s after inicio, 1.1 s past the jump, which is late enough for the scene to hide.
    c.cena.agora = 6.0 + 7.1;
    c.abertura.createComponentSnapshot (c.abertura.getLocalBounds());
    EXPECT_FALSE (c.abertura.isVisible());
}

TEST (Intro, StarLeavesInPortraitAndDimsInLandscape)
{
    // the star's centre: (300, 290) in landscape, (270, 250) in portrait; no rain at t = 0 would hide it,
    // so compare the same frame with and without the star's time having come
    Cenario paisagem, retrato (540, 960);
    // A pixel counts as star red when red is above 120 and green is below 80.
    const auto vermelhoEm = [] (const juce::Image& i, int x, int y) {
        const auto p = i.getPixelAt (x, y);
        return p.getRed() > 120 && p.getGreen() < 80;
    };
    EXPECT_TRUE (vermelhoEm (cenaEm (retrato.abertura, 3.0), 270, 250));
    EXPECT_FALSE (vermelhoEm (cenaEm (retrato.abertura, 3.95), 270, 250)) << "gone as the face arrives";
    EXPECT_TRUE (vermelhoEm (cenaEm (paisagem.abertura, 3.0), 300, 290));
    const auto antes = cenaEm (paisagem.abertura, 5.3).getPixelAt (300, 330);
    const auto depois = cenaEm (paisagem.abertura, 5.65).getPixelAt (300, 330);
    EXPECT_GT (antes.getRed(), depois.getRed()) << "dimmed behind the slogan";
    EXPECT_GT (depois.getRed(), 40) << "but still there";
}

class IntroEditor : public PluginFixture
{
};

TEST_F (IntroEditor, FirstEditorShowsItOnceAndDrivesTheClip)
{
    {
        QuibadorEditor primeiro (processador);
        EXPECT_TRUE (processador.semAbertura);
        EXPECT_TRUE (primeiro.cenaAbertura().isVisible());
        EXPECT_EQ (primeiro.cenaAbertura().inicio, 0.0);
        EXPECT_TRUE (processador.pedirAbertura.exchange (false));
        // While the intro runs, the rain speed is raised by a factor of 1.7 over its base of 0.55.
        EXPECT_FLOAT_EQ (primeiro.velocidadeChuva(), 0.55f * 1.7f);

        // a click skips: the clip stop is requested once
        primeiro.avancar (2.0);
        primeiro.cenaAbertura().mouseDown (rato (primeiro.cenaAbertura(), { 50.0f, 50.0f }, { 50.0f, 50.0f }));
        EXPECT_TRUE (processador.pararAbertura.exchange (false));
        primeiro.cenaAbertura().mouseDown (rato (primeiro.cenaAbertura(), { 50.0f, 50.0f }, { 50.0f, 50.0f }));
        EXPECT_FALSE (processador.pararAbertura.load());

        // 1.1 s later it has hidden itself and the rain is back to its own speed
        for (int i = 0; i < 34; ++i)
        {
            primeiro.avancar (1.0 / 30.0);
            primeiro.createComponentSnapshot (primeiro.getLocalBounds(), true, 0.25f);
        }
        EXPECT_FALSE (primeiro.cenaAbertura().isVisible());
        EXPECT_FLOAT_EQ (primeiro.velocidadeChuva(), 0.55f);
    }
    // A second editor on the same processor does not show the intro and does not ask for the clip
    // again.
    QuibadorEditor segundo (processador);
    EXPECT_FALSE (segundo.cenaAbertura().isVisible());
    EXPECT_FALSE (processador.pedirAbertura.load()) << "the clip does not restart";
}

TEST_F (IntroEditor, AReopenedProjectIsNotIntroducedAgain)
{
    const auto salvo = [] (bool comEditor) {
        QuibadorProcessor p;
        if (comEditor)
            QuibadorEditor editor (p);
        juce::MemoryBlock bloco;
        p.getStateInformation (bloco);
        return bloco;
    };
    // saved after the intro was shown: none on reopening; saved before it, or by an older version
    // (no attribute): shown as for a new instance
    auto antigo = salvo (true);
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (antigo.getData(), int (antigo.getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->getBoolAttribute ("apresentado"));
        // Removing the attribute gives a state without it, which must behave like a fresh
        // instance.
        xml->removeAttribute ("apresentado");
        antigo.reset();
        juce::AudioProcessor::copyXmlToBinary (*xml, antigo);
    }
    struct Caso
    {
        juce::MemoryBlock estado;
        bool abertura;
    };
    for (const auto& c : { Caso { salvo (true), false }, Caso { salvo (false), true }, Caso { antigo, true } })
    {
        QuibadorProcessor p;
        p.setStateInformation (c.estado.getData(), int (c.estado.getSize()));
        QuibadorEditor editor (p);
        EXPECT_EQ (editor.cenaAbertura().isVisible(), c.abertura);
        EXPECT_EQ (p.pedirAbertura.load(), c.abertura);
    }
}

TEST_F (IntroEditor, SwitchedOffBeforehand)
{
    // Switching the intro off before the editor exists stops the scene from showing and stops the
    // clip request.
    quibadorSemAbertura (&processador);
    QuibadorEditor editor (processador);
    EXPECT_FALSE (editor.cenaAbertura().isVisible());
    EXPECT_FALSE (processador.pedirAbertura.load());
}

TEST_F (IntroEditor, EntryPointsActOnlyOnOurClasses)
{
    OutroProcessador outro;
    juce::GenericAudioProcessorEditor generico (processador);
    quibadorSemAbertura (&processador);
    QuibadorEditor editor (processador);

    // null and foreign pointers do nothing
    quibadorAvancar (nullptr, 1.0);
    quibadorAvancar (&generico, 1.0);
    quibadorClicarDecreto (nullptr);
    quibadorClicarDecreto (&generico);
    // These values are still the scene's defaults, so the calls with a null pointer and the
    // generic editor reached nothing.
    EXPECT_EQ (editor.cenaAtual().agora, 0.0);
    EXPECT_EQ (editor.cenaAtual().tDecreto, -9.0);
    const auto vazio = quibadorPasso (nullptr, 0);
    EXPECT_EQ (vazio.ativo, 0);
    EXPECT_EQ (quibadorPasso (&outro, 0).ativo, 0);
    EXPECT_EQ (quibadorDecreto (nullptr), 0);
    EXPECT_EQ (quibadorDecreto (&outro), 0);
    quibadorPuxar (&outro);
    quibadorSemAbertura (nullptr);
    quibadorAberturaEmPe (&outro, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quibador-nada"), 30);
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quibador-nada").exists());

    // ours
    quibadorAvancar (&editor, 0.5);
    EXPECT_DOUBLE_EQ (editor.cenaAtual().agora, 0.5);
    for (int i = 0; i < quibador::NUM_PASSOS; ++i)
        EXPECT_EQ (quibadorPasso (&processador, i).grau, processador.passos[i].load().grau);
    // Indices 16 and -1 give an inactive step instead of reading outside the steps.
    EXPECT_EQ (quibadorPasso (&processador, 16).ativo, 0);
    EXPECT_EQ (quibadorPasso (&processador, -1).ativo, 0);

    // two decrees in the same millisecond still differ: the random state carries over
    processador.passosNovos = false;
    const auto semente0 = processador.semente;
    const int a = quibadorDecreto (&processador);
    const auto semente1 = processador.semente;
    const int b = quibadorDecreto (&processador);
    EXPECT_NE (semente0, semente1);
    EXPECT_NE (semente1, processador.semente);
    for (const int n : { a, b })
    {
        EXPECT_GE (n, 1000);
        EXPECT_LE (n, 9999);
    }
    // The returned number is semente % 9000 + 1000, which keeps it within 1000..9999. For example,
    // a seed of 12345 gives 3345 + 1000 = 4345.
    EXPECT_EQ (b, int (processador.semente % 9000u + 1000u));
    EXPECT_TRUE (processador.passosNovos.load());
    EXPECT_FALSE (editor.terminalAtual().registro.back().texto.contains ("DECRETO")) << "no terminal line";

    // Unlike quibadorDecreto, the click entry stamps tDecreto with the scene time (0.5) and writes
    // a terminal line.
    quibadorClicarDecreto (&editor);
    EXPECT_EQ (editor.cenaAtual().tDecreto, 0.5);
    EXPECT_TRUE (editor.terminalAtual().registro.back().texto.startsWith (juce::String::fromUTF8 (u8"> DECRETO Nº ")));

    processador.setCurrentProgram (3);
    quibadorPuxar (&processador);
    // quibadorPuxar leaves the current program as it was.
    EXPECT_EQ (processador.getCurrentProgram(), 3);
}

TEST_F (IntroEditor, PortraitFramesForAVideo)
{
#if QUIBADOR_SANITIZE_THREAD
    GTEST_SKIP() << "212 full-HD frames on one thread take minutes under the thread checker and tell it nothing";
#endif
    auto pasta = juce::File::createTempFile ("quadros");
    quibadorAberturaEmPe (&processador, pasta, 30);
    const auto arquivos = pasta.findChildFiles (juce::File::findFiles, false, "*");
    // 212 frames: the first 180 are JPEGs and the last 32, the exit, are PNGs so that they keep
    // their alpha.
    EXPECT_EQ (arquivos.size(), 212);
    for (int i = 0; i < 212; ++i)
    {
        const auto nome = juce::String::formatted ("empe_%03d.", i) + (i < 180 ? "jpg" : "png");
        EXPECT_TRUE (pasta.getChildFile (nome).existsAsFile()) << nome;
    }
    for (const auto* nome : { "empe_000.jpg", "empe_179.jpg", "empe_180.png", "empe_211.png" })
    {
        const auto imagem = juce::ImageFileFormat::loadFrom (pasta.getChildFile (nome));
        EXPECT_EQ (imagem.getWidth(), 1080) << nome;
        EXPECT_EQ (imagem.getHeight(), 1920) << nome;
    }
    // the exit frames keep their transparency where the strips have slid away
    const auto ultimo = juce::ImageFileFormat::loadFrom (pasta.getChildFile ("empe_211.png"));
    int transparentes = 0;
    // Sampling every 8 px takes 135 x 240 = 32400 points, and more than 1000 of them must be fully
    // transparent.
    for (int y = 0; y < 1920; y += 8)
        for (int x = 0; x < 1080; x += 8)
            transparentes += ultimo.getPixelAt (x, y).getAlpha() == 0 ? 1 : 0;
    EXPECT_GT (transparentes, 1000);
    pasta.deleteRecursively();

    // too few frames to render writes nothing
    quibadorAberturaEmPe (&processador, pasta, 0);
    EXPECT_FALSE (pasta.exists());
}
