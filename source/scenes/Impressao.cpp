/*
 * Fingerprints a paint by folding each drawing call into a 64-bit hash while tracking only the
 * state those calls depend on: a stack of transform, device clip bounds, fill, font and resampling
 * quality. Setters such as `setFill`, `setFont` or `addTransform` change the stack without
 * touching the hash; their effect enters when a drawing call mixes its code with the transform and
 * clip in force (`operacao`) and then the fill, font or quality it uses. Clip calls hash their
 * arguments and also shrink the tracked bounds, so `getClipBounds` and `clipRegionIntersects` give
 * answers that follow from hashed state.
 */
#include "Impressao.h"

#include <cstring>

Impressao::Impressao (juce::Rectangle<int> limites, float escala)
{
    Estado inicio;
    inicio.clipe = limites;
    pilha.push_back (inicio);
    // Width and height go in as one packed value, so 100×200 and 200×100 targets differ.
    misturar (uint64_t (uint32_t (limites.getWidth())) << 32 | uint32_t (limites.getHeight()));
    misturar (escala);
}

void Impressao::misturar (uint64_t v)
{
    // one splitmix64 step per value
    h = (h ^ v) + 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
}

void Impressao::misturar (float v)
{
    uint32_t bits = 0;
    // The bit pattern is mixed, so any change to a coordinate shows, and 0.0f and −0.0f differ.
    std::memcpy (&bits, &v, sizeof bits);
    misturar (uint64_t (bits));
}

void Impressao::misturar (const juce::AffineTransform& t)
{
    for (const float v : { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 })
        misturar (v);
}

void Impressao::misturar (const juce::Rectangle<float>& r)
{
    for (const float v : { r.getX(), r.getY(), r.getWidth(), r.getHeight() })
        misturar (v);
}

void Impressao::misturar (const juce::Path& p)
{
    // Each point as one value (its two coordinates' bits side by side), only the points an element has.
    const auto ponto = [] (float x, float y) {
        uint32_t bx = 0, by = 0;
        std::memcpy (&bx, &x, sizeof bx);
        std::memcpy (&by, &y, sizeof by);
        return uint64_t (bx) << 32 | by;
    };
    misturar (uint64_t (p.isUsingNonZeroWinding()));
    for (juce::Path::Iterator i (p); i.next();)
    {
        // Each element's kind goes in before its points; falling through mixes a cubic's three
        // points, a quadratic's two and a move's or line's one, and a close has none.
        misturar (uint64_t (i.elementType) + uint64_t (0x51));
        switch (i.elementType)
        {
            case juce::Path::Iterator::cubicTo:
                misturar (ponto (i.x3, i.y3));
                [[fallthrough]];
            case juce::Path::Iterator::quadraticTo:
                misturar (ponto (i.x2, i.y2));
                [[fallthrough]];
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:
                misturar (ponto (i.x1, i.y1));
                break;
            case juce::Path::Iterator::closePath:
                break;
        }
    }
}

void Impressao::misturar (const juce::Image& imagem)
{
    // The pixels themselves: an image changed in place is another picture.
    misturar (uint64_t (imagem.getFormat()) << 40 | uint64_t (uint32_t (imagem.getWidth())) << 20 | uint32_t (imagem.getHeight()));
    if (! imagem.isValid())
        return;
    const juce::Image::BitmapData pixels (imagem, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* linha = pixels.getLinePointer (y);
        // Only the row's pixel bytes are read, not padding up to the stride: e.g. 3 pixels are 12
        // bytes, one 8-byte word and a zero-filled 4-byte tail; an even row still mixes a zero
        // tail.
        const size_t bytes = size_t (pixels.width * pixels.pixelStride);
        size_t i = 0;
        for (; i + 8 <= bytes; i += 8)
        {
            uint64_t v;
            std::memcpy (&v, linha + i, 8);
            misturar (v);
        }
        uint64_t resto = 0;
        std::memcpy (&resto, linha + i, bytes - i);
        misturar (resto);
    }
}

void Impressao::misturar (const juce::FillType& f)
{
    misturar (uint64_t (f.colour.getARGB()));
    misturar (f.transform);
    if (f.gradient != nullptr)
    {
        const auto& g = *f.gradient;
        misturar (uint64_t (g.isRadial ? 3 : 4));
        for (const float v : { g.point1.x, g.point1.y, g.point2.x, g.point2.y })
            misturar (v);
        for (int i = 0; i < g.getNumColours(); ++i)
        {
            misturar (float (g.getColourPosition (i)));
            misturar (uint64_t (g.getColour (i).getARGB()));
        }
    }
    if (f.image.isValid())
        misturar (f.image);
}

void Impressao::misturar (const juce::String& s)
{
    misturar (uint64_t (s.hashCode64()));
}

void Impressao::misturar (const juce::Font& f)
{
    misturar (f.getTypefaceName());
    misturar (f.getTypefaceStyle());
    for (const float v : { f.getHeight(), f.getHorizontalScale(), f.getExtraKerningFactor() })
        misturar (v);
    misturar (uint64_t (f.isUnderlined()));
}

void Impressao::operacao (int codigo)
{
    const auto& e = atual();
    // The code tells call kinds apart when their arguments match.
    misturar (uint64_t (uint32_t (codigo)));
    misturar (e.transformacao);
    misturar (e.clipe.toFloat());
}

void Impressao::setOrigin (juce::Point<int> o)
{
    atual().transformacao = juce::AffineTransform::translation (o.toFloat()).followedBy (atual().transformacao);
}

void Impressao::addTransform (const juce::AffineTransform& t)
{
    atual().transformacao = t.followedBy (atual().transformacao);
}

float Impressao::getPhysicalPixelScaleFactor()
{
    const auto& t = atual().transformacao;
    // sqrt|det| is the mean scale: scale (2, 2) gives det 4, so 2; a pure translation reports 1.
    return t.isOnlyTranslation() ? 1.0f : std::sqrt (std::abs (t.getDeterminant()));
}

bool Impressao::clipToRectangle (const juce::Rectangle<int>& r)
{
    operacao (1);
    misturar (r.toFloat());
    auto& e = atual();
    // The clip stays a device-pixel rectangle: the new one is transformed, boxed to whole pixels
    // and intersected, so a rotated rectangle clips to its bounding box.
    e.clipe = e.clipe.getIntersection (r.toFloat().transformedBy (e.transformacao).getSmallestIntegerContainer());
    return ! e.clipe.isEmpty();
}

bool Impressao::clipToRectangleList (const juce::RectangleList<int>& lista)
{
    operacao (2);
    for (const auto& r : lista)
        misturar (r.toFloat());
    auto& e = atual();
    e.clipe = e.clipe.getIntersection (lista.getBounds().toFloat().transformedBy (e.transformacao).getSmallestIntegerContainer());
    return ! e.clipe.isEmpty();
}

void Impressao::excludeClipRectangle (const juce::Rectangle<int>& r)
{
    // Removing a rectangle never enlarges the clip, so the tracked bounds still contain it and are
    // left as they are.
    operacao (3);
    misturar (r.toFloat());
}

void Impressao::clipToPath (const juce::Path& p, const juce::AffineTransform& t)
{
    operacao (4);
    misturar (p);
    misturar (t);
    auto& e = atual();
    e.clipe = e.clipe.getIntersection (p.getBoundsTransformed (t.followedBy (e.transformacao)).getSmallestIntegerContainer());
}

void Impressao::clipToImageAlpha (const juce::Image& imagem, const juce::AffineTransform& t)
{
    operacao (5);
    misturar (imagem);
    misturar (t);
    auto& e = atual();
    e.clipe = e.clipe.getIntersection (imagem.getBounds().toFloat().transformedBy (t.followedBy (e.transformacao)).getSmallestIntegerContainer());
}

bool Impressao::clipRegionIntersects (const juce::Rectangle<int>& r)
{
    const auto& e = atual();
    // Clip queries are not hashed: their answers follow from state earlier calls already mixed in.
    return e.clipe.intersects (r.toFloat().transformedBy (e.transformacao).getSmallestIntegerContainer());
}

juce::Rectangle<int> Impressao::getClipBounds() const
{
    const auto& e = atual();
    if (e.clipe.isEmpty())
        return {};
    return e.clipe.toFloat().transformedBy (e.transformacao.inverted()).getSmallestIntegerContainer();
}

bool Impressao::isClipEmpty() const
{
    return atual().clipe.isEmpty();
}

void Impressao::saveState()
{
    misturar (uint64_t (6));
    pilha.push_back (atual());
}

void Impressao::restoreState()
{
    misturar (uint64_t (7));
    // The base state is never popped, so an extra restore only adds its tag.
    if (pilha.size() > 1)
        pilha.pop_back();
}

void Impressao::beginTransparencyLayer (float opacity)
{
    operacao (8);
    misturar (opacity);
    pilha.push_back (atual());
}

void Impressao::endTransparencyLayer()
{
    misturar (uint64_t (9));
    if (pilha.size() > 1)
        pilha.pop_back();
}

void Impressao::setFill (const juce::FillType& f)
{
    atual().preenchimento = f;
}

void Impressao::setOpacity (float o)
{
    atual().preenchimento.setOpacity (o);
}

void Impressao::setInterpolationQuality (juce::Graphics::ResamplingQuality q)
{
    atual().qualidade = int (q);
}

void Impressao::fillRect (const juce::Rectangle<int>& r, bool substituir)
{
    operacao (substituir ? 10 : 11);
    misturar (atual().preenchimento);
    misturar (r.toFloat());
}

void Impressao::fillRect (const juce::Rectangle<float>& r)
{
    operacao (12);
    misturar (atual().preenchimento);
    misturar (r);
}

void Impressao::fillRectList (const juce::RectangleList<float>& lista)
{
    operacao (13);
    misturar (atual().preenchimento);
    for (const auto& r : lista)
        misturar (r);
}

void Impressao::fillPath (const juce::Path& p, const juce::AffineTransform& t)
{
    operacao (14);
    misturar (atual().preenchimento);
    misturar (p);
    misturar (t);
}

void Impressao::drawImage (const juce::Image& imagem, const juce::AffineTransform& t)
{
    operacao (15);
    misturar (atual().preenchimento);
    // Resampling quality only affects images, so only this call mixes it.
    misturar (uint64_t (atual().qualidade));
    misturar (imagem);
    misturar (t);
}

void Impressao::drawLine (const juce::Line<float>& l)
{
    operacao (16);
    misturar (atual().preenchimento);
    for (const float v : { l.getStartX(), l.getStartY(), l.getEndX(), l.getEndY() })
        misturar (v);
}

void Impressao::setFont (const juce::Font& f)
{
    atual().fonte = f;
}

const juce::Font& Impressao::getFont()
{
    return atual().fonte;
}

void Impressao::drawGlyph (int glifo, const juce::AffineTransform& t)
{
    operacao (17);
    misturar (atual().preenchimento);
    misturar (atual().fonte);
    misturar (uint64_t (uint32_t (glifo)));
    misturar (t);
}
