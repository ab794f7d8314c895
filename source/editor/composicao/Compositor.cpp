#include "Compositor.h"

#include "../Planta.h"

#include "../../scenes/Impressao.h"
#include "../../scenes/Ui.h"

#include <algorithm>
#include <cmath>

// Every child paints through this. When the editor composes its frame, it paints nothing (the editor
// composes the child into its frame); otherwise it paints the child as the framework would, a steady child
// from its kept picture. Whether a picture is stale is decided by its fingerprint alone, not by repaints.
struct Compositor::Pintor : juce::CachedComponentImage
{
    Pintor (Compositor& e, juce::Component& f) : editor (e), filho (f) {}

    void paint (juce::Graphics& g) override
    {
        if (editor.ligado)
            return;
        if (! guardado)
        {
            filho.paintEntireComponent (g, false);
            return;
        }
        // The picture's pixels on the device pixels of its place (the editor's origin on a whole pixel).
        editor.atualizarRetrato (*this);
        const float s = editor.escalaNaTela();
        g.drawImageTransformed (imagem, juce::AffineTransform::translation (float (lugar.getX()) - float (filho.getX()) * s,
                                                                            float (lugar.getY()) - float (filho.getY()) * s)
                                            .scaled (1.0f / s));
    }
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override { imagem = {}; }

    Compositor& editor;
    juce::Component& filho;
    bool guardado = false;
    juce::Image imagem;
    juce::Rectangle<int> lugar; // where the picture lies, in device pixels of the frame
    uint64_t impressao = 0;     // the fingerprint of the paint it was drawn from
};

Compositor::Compositor (juce::Component& e, Crt& c, Abertura& a, Tv& t, Chuva& ch, std::function<void (juce::Graphics&)> paineis)
    : editor (e), crt (c), abertura (a), tv (t), chuva (ch), pintarPaineis (std::move (paineis))
{
    digitosDaChuva.reserve (8192);
}

Compositor::~Compositor() = default;

void Compositor::guardar (juce::Component& filho)
{
    guardados.push_back (&filho);
}

void Compositor::compor (bool sim)
{
    ligado = sim;
}

float Compositor::escalaNaTela() const
{
    return escalaCamada * float (editor.getWidth()) / float (planta::LARGURA);
}

void Compositor::definirPintura (const Disposicao& disposicao)
{
    for (auto& [filho, limites] : disposicao)
    {
        auto* pintor = dynamic_cast<Pintor*> (filho->getCachedComponentImage());
        if (pintor == nullptr)
        {
            pintor = new Pintor (*this, *filho);
            filho->setCachedComponentImage (pintor);
        }
        pintor->guardado = std::find (guardados.begin(), guardados.end(), filho) != guardados.end();
        // A kept picture brings its own clip at the child's edges (antialiased where they fall between pixels).
        filho->setPaintingIsUnclipped (pintor->guardado);
    }
}

void Compositor::atualizarRetrato (Pintor& pintor)
{
    auto& filho = pintor.filho;
    const float s = escalaNaTela();
    const float x = float (filho.getX()) * s, y = float (filho.getY()) * s;
    const auto lugar = juce::Rectangle<float> (x, y, float (filho.getWidth()) * s, float (filho.getHeight()) * s).getSmallestIntegerContainer();
    // As the framework paints the child at its place, moved by whole pixels to the picture's corner.
    const auto desenho = juce::AffineTransform::scale (s).translated (x - float (lugar.getX()), y - float (lugar.getY()));
    const auto pintar = [&] (juce::Graphics& g) {
        g.addTransform (desenho);
        if (g.reduceClipRegion (filho.getLocalBounds()))
            filho.paintEntireComponent (g, true);
    };
    Impressao impressao (lugar.withZeroOrigin(), s);
    {
        juce::Graphics g (impressao);
        pintar (g);
    }
    if (pintor.imagem.isValid() && pintor.lugar == lugar && pintor.impressao == impressao.valor())
        return;
    pintor.lugar = lugar;
    pintor.impressao = impressao.valor();
    if (pintor.imagem.getBounds() == lugar.withZeroOrigin())
        pintor.imagem.clear (pintor.imagem.getBounds());
    else
        pintor.imagem = juce::Image (juce::Image::ARGB, std::max (1, lugar.getWidth()), std::max (1, lugar.getHeight()), true);
    juce::Graphics g (pintor.imagem);
    pintar (g);
}

void Compositor::pintarFilho (juce::Graphics& g, juce::Component& filho)
{
    // As the framework paints a child within its parent.
    juce::Graphics::ScopedSaveState estado (g);
    g.addTransform (filho.getTransform());
    if (g.reduceClipRegion (filho.getBounds()))
    {
        g.setOrigin (filho.getPosition());
        filho.paintEntireComponent (g, false);
    }
}

void Compositor::comporFilhos (juce::Rectangle<int> area, double agora)
{
    // Clipped to the frame's device pixels being painted (the clip in the editor's units may end halfway
    // through a device pixel, where the framework paints the whole pixel).
    juce::Graphics g (alvoDoQuadro);
    if (! g.reduceClipRegion (area))
        return;
    g.addTransform (juce::AffineTransform::scale (escalaCamada));
    for (auto* filho : editor.getChildren())
    {
        auto* pintor = dynamic_cast<Pintor*> (filho->getCachedComponentImage());
        if (pintor == nullptr || ! filho->isVisible())
            continue;

        if (filho == &crt)
        {
            {
                juce::Image::BitmapData quadro (alvoDoQuadro, juce::Image::BitmapData::readWrite);
                crt.aplicar (quadro, area, escalaNaTela());
            }
            juce::Graphics::ScopedSaveState estado (g);
            g.addTransform (crt.getTransform());
            if (g.reduceClipRegion (crt.getBounds()))
            {
                g.setOrigin (crt.getPosition());
                crt.linhasDeGlitch (g);
            }
        }
        else if (filho == &abertura && comporFundoDaAbertura (area, agora))
        {
            // Its backdrop (black and the rain) is in the frame already: the intro draws the rest.
            abertura.fundoPorFora = true;
            pintarFilho (g, *filho);
            abertura.fundoPorFora = false;
        }
        else if (pintor->guardado)
        {
            // The kept picture, laid down on whole pixels as the framework lays it.
            atualizarRetrato (*pintor);
            juce::Image::BitmapData quadro (alvoDoQuadro, juce::Image::BitmapData::readWrite);
            const juce::Image::BitmapData imagem (pintor->imagem, juce::Image::BitmapData::readOnly);
            mistura::blit (quadro, imagem, pintor->lugar.getX(), pintor->lugar.getY(), 255, area);
        }
        else
        {
            pintarFilho (g, *filho);
        }
    }
}

bool Compositor::comporFundoDaAbertura (juce::Rectangle<int> area, double agora)
{
    float opacidade = 0.0f, flash = 0.0f;
    if (! abertura.fundo (opacidade, flash))
        return false;
    // Only where the intro covers whole device pixels (its black fill has no antialiased edge there).
    const float s = escalaNaTela();
    const auto noQuadro = abertura.getBounds().toFloat() * s;
    const auto inteiro = noQuadro.toNearestInt();
    if (std::abs (noQuadro.getRight() - float (inteiro.getRight())) > 0.001f
        || std::abs (noQuadro.getBottom() - float (inteiro.getBottom())) > 0.001f
        || std::abs (noQuadro.getX() - float (inteiro.getX())) > 0.001f || std::abs (noQuadro.getY() - float (inteiro.getY())) > 0.001f)
        return false;

    // Black, then the rain digit by digit as blits of its prepared glyphs, in bands of rows that stay in
    // the cache: the pixels of the intro's own fill and rain drawn through the renderer.
    const auto dentro = area.getIntersection (inteiro);
    pretos.assign (size_t (camadaQuadro.getHeight()), juce::PixelARGB (255, 0, 0, 0));
    chuva.digitos (digitosDaChuva, s, opacidade, agora, flash);
    juce::Image::BitmapData quadro (alvoDoQuadro, juce::Image::BitmapData::readWrite);
    for (int y = dentro.getY(); y < dentro.getBottom(); y += ALTURA_DA_FAIXA)
    {
        const auto faixa = dentro.withTop (y).withHeight (std::min (ALTURA_DA_FAIXA, dentro.getBottom() - y));
        mistura::preencher (quadro, pretos.data(), faixa);
        for (const auto& d : digitosDaChuva)
            if (d.y < faixa.getBottom() && d.y + d.glifo->getHeight() > faixa.getY())
            {
                const juce::Image::BitmapData glifo (*d.glifo, juce::Image::BitmapData::readOnly);
                mistura::blit (quadro, glifo, d.x + inteiro.getX(), d.y + inteiro.getY(), d.alfa, faixa);
            }
    }
    return true;
}

void Compositor::desenharPaineis (float p)
{
    escalaCamada = p;
    tamanhoCamada = editor.getLocalBounds();
    const int w = std::max (1, juce::roundToInt (float (editor.getWidth()) * p));
    const int h = std::max (1, juce::roundToInt (float (editor.getHeight()) * p));

    camadaQuadro = juce::Image (juce::Image::ARGB, w, h, false);
    quadroOpaco = mistura::comoRgb (camadaQuadro);
    {
        // The background gradient is vertical: one colour per row, kept as a column.
        juce::Image coluna (juce::Image::ARGB, 1, h, false);
        juce::Graphics fundo (coluna);
        fundo.setGradientFill (juce::ColourGradient (juce::Colour (0xFF04100A), 0.0f, 0.0f, ui::preto, 0.0f, float (h), false));
        fundo.fillAll();
        const juce::Image::BitmapData pixels (coluna, juce::Image::BitmapData::readOnly);
        corDoFundo.resize (size_t (h));
        for (int y = 0; y < h; ++y)
            corDoFundo[size_t (y)] = *reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
    }

    const float escalaPaineis = float (editor.getWidth()) * p / float (planta::LARGURA);
    topoPaineis = std::min (h - 1, int (std::floor (280.0f * escalaPaineis)));
    camadaPaineis = juce::Image (juce::Image::ARGB, w, h - topoPaineis, true);
    juce::Graphics g (camadaPaineis);
    g.addTransform (juce::AffineTransform::scale (escalaPaineis).translated (0.0f, float (-topoPaineis)));

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 0.0f, 280.0f,
                                             juce::Colours::black.withAlpha (0.6f), 0.0f, 336.0f, false));
    g.fillRect (0.0f, 280.0f, 1180.0f, 56.0f);

    pintarPaineis (g);
    trechosDosPaineis.preparar (juce::Image::BitmapData (camadaPaineis, juce::Image::BitmapData::readOnly));
}

void Compositor::pintar (juce::Graphics& g, double agora, float flashChuva)
{
    const float p = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Redrawn for a new pixel density, and for a new window size so that it lines up with the children.
    if (! camadaPaineis.isValid() || std::abs (p - escalaCamada) > 0.01f || tamanhoCamada != editor.getLocalBounds())
        desenharPaineis (p);

    // Background, rain and panels are composed into one opaque image and drawn with a single copy: the
    // same pixels as drawing them one over the other, in a fraction of the time. Only the part being
    // repainted is composed, in bands of rows that stay in the cache while all three are laid down.
    const auto area = (g.getClipBounds().toFloat() * escalaCamada).getSmallestIntegerContainer().getIntersection (camadaQuadro.getBounds());
    // In a window whose renderer says where it draws, the frame is composed right into the window's pixels
    // (no copy); elsewhere into its own image, copied to the context at the end.
    const bool naJanela = ligado && comporNaJanela (g);
    if (! naJanela)
        alvoDoQuadro = camadaQuadro;
    comporFundo (area, agora, flashChuva);
    // Then the children in their order, the overlay included, into the same frame: one copy to the
    // screen instead of a blend per child, and the overlay's grain laid down eight pixels at a time.
    if (ligado)
        comporFilhos (area, agora);
    if (naJanela)
    {
        ++quadrosNaJanela;
        alvoDoQuadro = {};
        return;
    }
    // The RGB view makes the software renderer copy the frame; other renderers (OpenGL uploads images as
    // tightly packed pixels) are given the frame itself, opaque, which they draw the same.
    const bool software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) != nullptr;
    g.drawImageTransformed (software ? quadroOpaco : camadaQuadro, juce::AffineTransform::scale (1.0f / escalaCamada));
}

// Background, rain and panels, band by band.
void Compositor::comporFundo (juce::Rectangle<int> area, double agora, float flashChuva)
{
    chuva.digitos (digitosDaChuva, escalaNaTela(), 1.0f, agora, flashChuva);
    // Each band's digits, in drawing order.
    const int faixas = (area.getHeight() + ALTURA_DA_FAIXA - 1) / ALTURA_DA_FAIXA;
    if (int (digitosPorFaixa.size()) < faixas)
        digitosPorFaixa.resize (size_t (faixas));
    for (auto& f : digitosPorFaixa)
        f.clear();
    for (size_t i = 0; i < digitosDaChuva.size(); ++i)
    {
        const auto& d = digitosDaChuva[i];
        const int primeira = std::max (0, (d.y - area.getY()) / ALTURA_DA_FAIXA);
        const int ultima = std::min (faixas - 1, (d.y + d.glifo->getHeight() - 1 - area.getY()) / ALTURA_DA_FAIXA);
        for (int f = primeira; f <= ultima && d.y + d.glifo->getHeight() > area.getY(); ++f)
            digitosPorFaixa[size_t (f)].push_back (i);
    }
    // Where the television's screen covers the frame whole with its opaque black, nothing under it shows.
    juce::Rectangle<int> coberto;
    if (ligado && tv.isVisible())
    {
        const auto r = (tv.cobertaPelaTela().toFloat() + tv.getPosition().toFloat()) * escalaNaTela();
        coberto = juce::Rectangle<int>::leftTopRightBottom (int (std::ceil (r.getX())), int (std::ceil (r.getY())),
                                                            int (std::floor (r.getRight())), int (std::floor (r.getBottom())));
    }
    {
        juce::Image::BitmapData quadro (alvoDoQuadro, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData paineis (camadaPaineis, juce::Image::BitmapData::readOnly);
        for (int f = 0; f < faixas; ++f)
        {
            const int y = area.getY() + f * ALTURA_DA_FAIXA;
            const auto faixa = area.withTop (y).withHeight (std::min (ALTURA_DA_FAIXA, area.getBottom() - y));
            const auto fundo = [&] (juce::Rectangle<int> parte) {
                if (parte.isEmpty())
                    return;
                mistura::preencher (quadro, corDoFundo.data(), parte);
                for (const auto i : digitosPorFaixa[size_t (f)])
                {
                    const auto& d = digitosDaChuva[i];
                    const juce::Image::BitmapData glifo (*d.glifo, juce::Image::BitmapData::readOnly);
                    mistura::blit (quadro, glifo, d.x, d.y, d.alfa, parte);
                }
                trechosDosPaineis.sobre (quadro, paineis, topoPaineis, parte);
            };
            const auto buraco = faixa.getIntersection (coberto);
            if (buraco.isEmpty())
            {
                fundo (faixa);
                continue;
            }
            fundo (faixa.withBottom (buraco.getY()));
            fundo (faixa.withTop (buraco.getBottom()));
            fundo (buraco.withLeft (faixa.getX()).withRight (buraco.getX()));
            fundo (buraco.withLeft (buraco.getRight()).withRight (faixa.getRight()));
        }
    }
}

bool Compositor::comporNaJanela (juce::Graphics& g)
{
    auto* janela = dynamic_cast<RenderizadorDaJanela*> (&g.getInternalContext());
    if (janela == nullptr)
        return false;
    const auto imagem = janela->imagemAtual();
    const auto& t = janela->transformacao();
    // Only where the editor's units fall on the frame's pixels: the same scale, its corner on a whole pixel,
    // the whole frame inside the image, and pixels laid out as the frame's.
    const auto lugar = juce::Rectangle<int> (juce::roundToInt (t.getTranslationX()), juce::roundToInt (t.getTranslationY()),
                                             camadaQuadro.getWidth(), camadaQuadro.getHeight());
    if (! imagem.isValid() || t.mat01 != 0.0f || t.mat10 != 0.0f || std::abs (t.mat00 - escalaCamada) > 1.0e-4f
        || std::abs (t.mat11 - escalaCamada) > 1.0e-4f || std::abs (t.getTranslationX() - float (lugar.getX())) > 1.0e-3f
        || std::abs (t.getTranslationY() - float (lugar.getY())) > 1.0e-3f || ! imagem.getBounds().contains (lugar))
        return false;
    {
        const juce::Image::BitmapData pixels (imagem, juce::Image::BitmapData::readOnly);
        if (pixels.pixelStride != 4 || (pixels.pixelFormat != juce::Image::ARGB && pixels.pixelFormat != juce::Image::RGB))
            return false;
    }
    alvoDoQuadro = imagem.getClippedImage (lugar);
    return true;
}
