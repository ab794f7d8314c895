// The editor composes its frame itself: these check that what it composes is the framework's own picture.
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "processor/Entradas.h"
#include "scenes/Chuva.h"
#include "scenes/Impressao.h"
#include "scenes/Mistura.h"
#include "scenes/Pintura.h"
#include "scenes/Rosto.h"
#include "scenes/Crt.h"
#include "scenes/Tv.h"
#include "scenes/Ui.h"
#include "theory/Seletor.h"

using namespace quibador;

namespace
{
// An image of random premultiplied pixels, with runs of fully transparent and fully opaque ones.
juce::Image ruido (int w, int h, int semente)
{
    juce::Image imagem (juce::Image::ARGB, w, h, true);
    juce::Random aleatorio (semente);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int tipo = aleatorio.nextInt (4);
            const auto alfa = juce::uint8 (tipo == 0 ? 0 : tipo == 1 ? 255
                                                                     : aleatorio.nextInt (256));
            imagem.setPixelAt (x, y, juce::Colour (juce::uint8 (aleatorio.nextInt (256)), juce::uint8 (aleatorio.nextInt (256)), juce::uint8 (aleatorio.nextInt (256)), alfa));
        }
    return imagem;
}

juce::Image copia (const juce::Image& i) { return i.createCopy(); }

// The largest difference of any channel between two images of the same size, and how many pixels differ.
std::pair<int, int> diferenca (const juce::Image& a, const juce::Image& b)
{
    int maior = 0, quantos = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int d = std::max ({ std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                      std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
            maior = std::max (maior, d);
            quantos += d > 0;
        }
    return { maior, quantos };
}
} // namespace

TEST (Composition, BlitsGiveTheRenderersPixels)
{
    const auto fundo = ruido (61, 37, 1), imagem = ruido (23, 17, 2);
    struct Caso
    {
        int x, y, alfa;
        juce::Rectangle<int> area;
    };
    // opacities around the renderer's special cases (0xfe and up), partly outside the destination and the area
    for (const auto& k : { Caso { 5, 4, 255, { 0, 0, 61, 37 } }, Caso { 5, 4, 254, { 0, 0, 61, 37 } }, Caso { 5, 4, 253, { 0, 0, 61, 37 } },
                           Caso { -7, 30, 200, { 0, 0, 61, 37 } }, Caso { 50, -3, 1, { 0, 0, 61, 37 } }, Caso { 3, 2, 128, { 9, 6, 11, 40 } },
                           Caso { 3, 2, 0, { 0, 0, 61, 37 } } })
    {
        auto nosso = copia (fundo);
        {
            juce::Image::BitmapData destino (nosso, juce::Image::BitmapData::readWrite);
            const juce::Image::BitmapData origem (imagem, juce::Image::BitmapData::readOnly);
            mistura::blit (destino, origem, k.x, k.y, k.alfa, k.area);
        }
        auto deles = copia (fundo);
        {
            juce::Graphics g (deles);
            g.reduceClipRegion (k.area);
            g.setOpacity (float (k.alfa) / 255.0f);
            g.drawImageAt (imagem, k.x, k.y);
        }
        EXPECT_TRUE (iguais (nosso, deles)) << k.x << " " << k.alfa;
    }
    for (const float o : { 0.0f, 0.3f, 0.999f, 1.0f, 1.7f, -2.0f })
        EXPECT_EQ (mistura::alfa (o), juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, o)).getAlpha());

    // An opaque image seen as RGB draws its own pixels.
    auto opaca = ruido (40, 30, 3);
    {
        juce::Graphics g (opaca);
        g.fillAll (juce::Colours::darkgreen);
        g.drawImageAt (ruido (40, 30, 4), 0, 0);
    }
    auto destino = ruido (40, 30, 5);
    {
        juce::Graphics g (destino);
        g.drawImageAt (mistura::comoRgb (opaca), 0, 0);
    }
    EXPECT_TRUE (iguais (destino, opaca));
}

TEST (Composition, GrainOverTheOverlayLayer)
{
    // A black layer of random alphas with the grain tile repeated over it from an anchor, row by row, is the
    // layer with the tile drawn over it.
    const auto tile = ui::grao (101, 0.16f);
    const int w = 450, h = 5, ax = 37, ay = 150;
    juce::Random aleatorio (9);
    std::vector<uint8_t> alfas (size_t (w * h));
    juce::Image camada (juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            alfas[size_t (y * w + x)] = juce::uint8 (aleatorio.nextInt (256));
            camada.setPixelAt (x, y, juce::Colours::black.withAlpha (alfas[size_t (y * w + x)]));
        }
    juce::Image nosso (juce::Image::ARGB, w, h, true);
    {
        juce::Image::BitmapData destino (nosso, juce::Image::BitmapData::writeOnly);
        const juce::Image::BitmapData grao (tile, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            mistura::graoSobreAlfa (reinterpret_cast<juce::PixelARGB*> (destino.getLinePointer (y)), alfas.data() + y * w,
                                    reinterpret_cast<const juce::PixelARGB*> (grao.getLinePointer (((y - ay) % 192 + 192) % 192)),
                                    192, ((0 - ax) % 192 + 192) % 192, w);
    }
    {
        juce::Graphics g (camada);
        g.setFillType (juce::FillType (tile, juce::AffineTransform::translation (float (ax), float (ay))));
        g.fillAll();
    }
    EXPECT_TRUE (iguais (nosso, camada));
}

TEST (Composition, RainDigitsGiveTheDrawnRain)
{
    Chuva chuva (1180, 854);
    for (int i = 0; i < 60; ++i)
        chuva.avancar (1.0f / 30.0f, 1.3f);
    for (const float escala : { 1.0f, 1.5f })
    {
        const int w = juce::roundToInt (1180 * escala), h = juce::roundToInt (854 * escala);
        juce::Image fundo (juce::Image::ARGB, w, h, false);
        juce::Graphics (fundo).fillAll (juce::Colour (0xFF04100A));

        auto desenhada = copia (fundo);
        {
            juce::Graphics g (desenhada);
            g.addTransform (juce::AffineTransform::scale (escala));
            chuva.desenhar (g, 1.0f, 2.7, 0.6f);
        }
        auto composta = copia (fundo);
        std::vector<Chuva::Digito> digitos;
        chuva.digitos (digitos, escala, 1.0f, 2.7, 0.6f);
        {
            juce::Image::BitmapData destino (composta, juce::Image::BitmapData::readWrite);
            for (const auto& d : digitos)
            {
                const juce::Image::BitmapData glifo (*d.glifo, juce::Image::BitmapData::readOnly);
                mistura::blit (destino, glifo, d.x, d.y, d.alfa, composta.getBounds());
            }
        }
        EXPECT_GT (digitos.size(), 1000u);
        EXPECT_TRUE (iguais (composta, desenhada)) << escala;
    }
}

TEST (Composition, KeptLayersOfTheTelevisionFaceAndLettering)
{
    // The television's cabinet and vignette from layers: the vignette is the gradient's own pixels, the
    // cabinet's antialiased rim may round differently.
    Cena c;
    c.agora = 2.2;
    c.tocando = true;
    Tv tv (c);
    tv.setSize (390, 236);
    const auto guardada = pintar (tv);
    tv.guardarCamadas = false;
    const auto viva = pintar (tv);
    const auto [maior, quantos] = diferenca (guardada, viva);
    EXPECT_LE (maior, 2);
    EXPECT_LT (quantos, 390 * 236 / 50);
    EXPECT_EQ (guardada.getPixelAt (195, 130), viva.getPixelAt (195, 130));

    // The face resampled once and blitted: the same face, within the renderer's fixed-point sampling.
    Rosto guardado, vivo;
    guardado.guardarRosto = true;
    const auto t = juce::AffineTransform::scale (330.0f / 675.0f).translated (-15.0f, 0.0f);
    const auto rosto = [&t] (const Rosto& r, float queixo) {
        return pintar ([&] (juce::Graphics& g) { r.desenhar (g, t, 1.3f, queixo, false, 0.0f, 0.5f, 0.5f, 330.0f); }, 312, 330);
    };
    for (const float queixo : { 0.0f, 3.5f, 7.0f })
    {
        const auto [m, n] = diferenca (rosto (guardado, queixo), rosto (vivo, queixo));
        EXPECT_LE (m, 12) << queixo;
        EXPECT_LT (n, 312 * 330 / 200) << queixo;
    }

    // The lettering's outlines are kept per path, width and pixel scale: drawing again at one scale, after
    // drawing at another, gives the first picture again.
    const auto letras = textoEmPath ("24600", ui::impact (54.0f), 4.0f, 60.0f);
    const auto letreiro = [&letras] (float escala) {
        return pintar ([&] (juce::Graphics& g) {
            g.addTransform (juce::AffineTransform::scale (escala));
            neon (g, letras, 0.8f);
            cromado (g, letras, 0.4f);
        },
                       400, 160);
    };
    const auto primeira = letreiro (1.0f);
    const auto dobro = letreiro (2.0f);
    EXPECT_TRUE (iguais (letreiro (1.0f), primeira));
    EXPECT_TRUE (iguais (letreiro (2.0f), dobro));
    EXPECT_FALSE (iguais (primeira, dobro));
}

TEST (Composition, FingerprintsFollowEveryCallAndItsArguments)
{
    // The same drawing gives the same fingerprint; any change in what is drawn, how or where gives another.
    auto imagem = ruido (8, 8, 4);
    const auto desenho = [&imagem] (int mudanca) {
        return [&imagem, mudanca] (juce::Graphics& g) {
            g.setColour (mudanca == 1 ? ui::verde.withAlpha (0.5f) : ui::verde);
            g.fillRoundedRectangle (4.0f, 4.0f, mudanca == 2 ? 40.5f : 40.0f, 20.0f, 3.0f);
            g.setFont (ui::din (mudanca == 3 ? 14.0f : 13.0f));
            g.drawText (mudanca == 4 ? "NOTA!" : "NOTA", juce::Rectangle<int> (0, 30, 80, 20), juce::Justification::centred, true);
            juce::Graphics::ScopedSaveState estado (g);
            g.reduceClipRegion (mudanca == 5 ? juce::Rectangle<int> (0, 0, 60, 60) : juce::Rectangle<int> (0, 0, 70, 60));
            g.setGradientFill (juce::ColourGradient (ui::vermelho, 0.0f, 0.0f, mudanca == 6 ? ui::ciano : ui::preto, 0.0f, 60.0f, false));
            g.fillEllipse (10.0f, 10.0f, 30.0f, 30.0f);
            g.drawImageAt (imagem, mudanca == 7 ? 11 : 10, 40);
        };
    };
    const auto impressao = [] (const std::function<void (juce::Graphics&)>& pintura, float escala = 1.0f) {
        Impressao i ({ 100, 80 }, escala);
        juce::Graphics g (i);
        g.addTransform (juce::AffineTransform::scale (escala));
        pintura (g);
        return i.valor();
    };
    const auto base = impressao (desenho (0));
    EXPECT_EQ (impressao (desenho (0)), base);
    for (int mudanca = 1; mudanca <= 7; ++mudanca)
        EXPECT_NE (impressao (desenho (mudanca)), base) << mudanca;
    EXPECT_NE (impressao (desenho (0), 2.0f), base);
    // the pixels of an image drawn, changed in place
    imagem.setPixelAt (3, 3, juce::Colours::red);
    EXPECT_NE (impressao (desenho (0)), base);
}

class EditorFrame : public PluginFixture
{
protected:
    void SetUp() override
    {
        quibadorSemAbertura (&processador);
        editor = std::make_unique<QuibadorEditor> (processador);
        parametro (P_ARRANJO, 1.0f);
        host.tocando = true;
    }

    // Frames to check: the thread checker makes each whole-editor frame many times slower and has nothing
    // to find on this one thread, so it checks fewer.
#if QUIBADOR_SANITIZE_THREAD
    static constexpr int VEZES = 4;
#else
    static constexpr int VEZES = 1;
#endif

    // A stretch of song with the player at work: knobs, selectors, key, scale, magnet, program, notes
    // recorded, a decree, a stop, the intro.
    void tocarUmPouco (int quadro)
    {
        switch (quadro % 44)
        {
            case 3: parametro (P_GLITCH, 0.6f); break;
            case 5: editor->knob (P_BRILHO).setValue (0.2, juce::sendNotificationSync); break;
            case 7:
                processador.gravar = true;
                bloco (BLOCO, notaOn (64));
                break;
            case 9: bloco (BLOCO, notaOff (64)); break;
            case 12: parametro (P_IMA, 1.0f); break;
            case 15: editor->decretar(); break;
            case 18: parametro (P_KEY, 0.5f); break;
            case 21: parametro (P_VOLUME, 0.3f); break;
            case 24: processador.setCurrentProgram (3); break;
            case 27: host.tocando = false; break;
            case 30: editor->seletorIma().aoMudar (2); break;
            case 33:
                host.tocando = true;
                parametro (P_SCALE, 0.8f);
                break;
            case 36: editor->cenaAbertura().comecar(); break;
            case 38: processador.gravar = false; break;
            default: break;
        }
        for (int i = 0; i < 3; ++i)
            bloco();
        editor->avancar (1.0 / 30.0);
    }

    // The frame drawn with every kept picture made again.
    juce::Image quadroNovo (float escala = 1.0f)
    {
        for (auto* filho : editor->getChildren())
            if (auto* guardado = filho->getCachedComponentImage())
                guardado->releaseResources();
        return quadro (escala);
    }

    // The editor painted as a window on Linux paints it: through the context the look and feel makes for the
    // window's image (four bytes a pixel, or three).
    juce::Image quadroNaJanela (float escala, juce::Image::PixelFormat formato = juce::Image::ARGB)
    {
        juce::Image imagem (formato, juce::roundToInt (float (editor->getWidth()) * escala), juce::roundToInt (float (editor->getHeight()) * escala), true);
        auto contexto = juce::LookAndFeel::getDefaultLookAndFeel().createGraphicsContext (imagem, {}, juce::RectangleList<int> (imagem.getBounds()));
        contexto->addTransform (juce::AffineTransform::scale (escala));
        {
            juce::Graphics g (*contexto);
            editor->paintEntireComponent (g, true);
        }
        return imagem.convertedToFormat (juce::Image::ARGB);
    }

    // The editor painted as a window paints it on a screen of that pixel scale: one scale both ways (a
    // snapshot stretches the height apart from the width where the scaled height is not whole).
    juce::Image quadro (float escala = 1.0f)
    {
        juce::Image imagem (juce::Image::ARGB, juce::roundToInt (float (editor->getWidth()) * escala),
                            juce::roundToInt (float (editor->getHeight()) * escala), true);
        juce::Graphics g (imagem);
        g.addTransform (juce::AffineTransform::scale (escala));
        editor->paintEntireComponent (g, true);
        return imagem;
    }

    std::unique_ptr<QuibadorEditor> editor;
};

TEST_F (EditorFrame, ComposedFrameIsTheFrameworksPicture)
{
    struct Caso
    {
        int w, h;
        float escala;
    };
    int quadros = 0;
    for (const auto& k : { Caso { 1180, 854, 1.0f }, Caso { 826, 598, 1.0f }, Caso { 1180, 854, 1.5f }, Caso { 1180, 854, 2.0f },
                           Caso { 1770, 1281, 1.0f }, Caso { 826, 598, 2.0f }, Caso { 1770, 1281, 1.5f } })
    {
        editor->setSize (k.w, k.h);
        for (int i = 0; i < (VEZES == 1 ? 6 : 2); ++i)
        {
            tocarUmPouco (quadros++ * 7);
            editor->comporQuadro (true);
            const auto composto = quadro (k.escala);
            // composed right into a window's pixels, and into three-byte pixels (composed apart and copied)
            const int naJanela = editor->quadrosCompostosNaJanela();
            const auto janela = quadroNaJanela (k.escala);
            EXPECT_EQ (editor->quadrosCompostosNaJanela(), naJanela + 1);
            const auto janelaRgb = i == 0 ? quadroNaJanela (k.escala, juce::Image::RGB) : juce::Image();
            EXPECT_EQ (editor->quadrosCompostosNaJanela(), naJanela + 1);
            editor->comporQuadro (false);
            const auto doFramework = quadro (k.escala);
            ASSERT_TRUE (iguais (composto, doFramework)) << k.w << " x " << k.h << " at " << k.escala << ", frame " << i;
            ASSERT_TRUE (iguais (janela, doFramework)) << "in a window: " << k.w << " x " << k.h << " at " << k.escala << ", frame " << i;
            ASSERT_TRUE (i > 0 || iguais (janelaRgb, doFramework)) << "three bytes a pixel: " << k.w << " x " << k.h << " at " << k.escala;
        }
        editor->comporQuadro (true);
    }
}

TEST_F (EditorFrame, ComposedIntroIsTheFrameworksPicture)
{
    // The intro's backdrop laid into the frame by the editor (black and its rain as blits) where the intro
    // covers whole device pixels, drawn by the intro itself elsewhere: the same pixels either way, while its
    // rain is on screen.
    struct Caso
    {
        int w, h;
        float escala;
    };
    for (const auto& k : { Caso { 1180, 854, 1.0f }, Caso { 1180, 854, 2.0f }, Caso { 1770, 1281, 1.0f }, Caso { 826, 598, 1.0f } })
    {
        editor->setSize (k.w, k.h);
        editor->cenaAbertura().comecar();
        for (const double ate : { 1.2, 3.0, 5.2 })
        {
            while (editor->cenaAtual().agora - editor->cenaAbertura().inicio < ate)
                editor->avancar (1.0 / 30.0);
            float opacidade = 0.0f, flash = 0.0f;
            ASSERT_TRUE (editor->cenaAbertura().fundo (opacidade, flash));
            ASSERT_GT (opacidade, 0.3f) << "the intro's rain is on screen";
            editor->comporQuadro (true);
            const auto composto = quadro (k.escala);
            const auto janela = quadroNaJanela (k.escala);
            editor->comporQuadro (false);
            const auto doFramework = quadro (k.escala);
            editor->comporQuadro (true);
            ASSERT_TRUE (iguais (composto, doFramework)) << k.w << " x " << k.h << " at " << k.escala << ", " << ate << " s";
            ASSERT_TRUE (iguais (janela, doFramework)) << "in a window: " << k.w << " x " << k.h << " at " << k.escala << ", " << ate << " s";
        }
    }
}

TEST_F (EditorFrame, KeptPicturesFollowEverythingTheyShow)
{
    // Each frame as composed from the kept pictures must be the frame drawn with every picture made again,
    // at the design size and where the children fall between device pixels.
    struct Caso
    {
        int w, h;
        float escala;
        int quadros;
    };
    for (const auto& k : { Caso { 1180, 854, 1.0f, 88 }, Caso { 1770, 1281, 1.0f, 22 }, Caso { 1180, 854, 1.5f, 22 } })
    {
        editor->setSize (k.w, k.h);
        for (int i = 0; i < k.quadros; ++i)
        {
            tocarUmPouco (i * (88 / k.quadros));
            if (i % VEZES != 0)
                continue;
            const auto mantido = quadro (k.escala);
            ASSERT_TRUE (iguais (mantido, quadroNovo (k.escala))) << k.w << " at " << k.escala << ", frame " << i;
        }
    }
}

TEST_F (EditorFrame, TheNextFrameShowsChangesNobodyAnnounced)
{
    // Changes that reach what the children show without a word to them (no repaint, no editor call): the
    // frame right after each shows it, as the frame with every picture made again does.
    QuibadorProcessor outro;
    outro.definirParametro (P_KEY, valorSeletor (9, 12));
    outro.definirParametro (P_ARRANJO, 0.0f);
    outro.definirParametro (P_BRILHO, 0.9f);
    outro.gravar = true;
    outro.decretar();
    juce::MemoryBlock salvo;
    outro.getStateInformation (salvo);

    struct Caso
    {
        const char* nome;
        std::function<void()> mudar;
    };
    const Caso casos[] = {
        { "a selector's parameter value alone", [this] { processador.valores[P_RITMO_BAIXO]->store (1.0f); } },
        { "a knob's parameter from the host", [this] { processador.estado.getParameter (PARAMS[P_DRIVE].id)->setValueNotifyingHost (0.85f); } },
        { "the program from the host", [this] { processador.setCurrentProgram (6); } },
        { "a state restored", [this, &salvo] { processador.setStateInformation (salvo.getData(), int (salvo.getSize())); } },
        { "a button's own text", [this] { editor->botaoPuxar().texto << "!"; } },
        { "a step of the melody", [this] {
             auto s = processador.passos[5].load();
             s.ativo = ! s.ativo;
             processador.passos[5].store (s);
         } },
    };
    for (const auto& k : { std::pair { 1180, 1.0f }, std::pair { 1770, 1.0f }, std::pair { 1180, 2.0f } })
    {
        editor->setSize (k.first, k.first * 854 / 1180);
        for (const auto& caso : casos)
        {
            for (int i = 0; i < 3; ++i)
                tocarUmPouco (1);
            const auto antes = quadro (k.second);
            caso.mudar();
            editor->lerCena();
            const auto depois = quadro (k.second);
            EXPECT_FALSE (iguais (antes, depois)) << caso.nome << " at " << k.first << " x " << k.second;
            ASSERT_TRUE (iguais (depois, quadroNovo (k.second))) << caso.nome << " at " << k.first << " x " << k.second;
        }
    }
}
