#include "Mistura.h"

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define QUIBADOR_SSE2 1
    #if defined(__GNUC__) || defined(__clang__)
        #include <immintrin.h>
        #define QUIBADOR_AVX2 1 // eight pixels at a time where the processor has it (checked at run time)
    #endif
#endif

namespace mistura
{
namespace
{
// One pixel: d = s x e / 256 + d x (256 - alpha of that) / 256 per channel, clamped at 255. With e = 256
// this is the renderer's plain blend.
inline void misturar (juce::PixelARGB& d, const juce::PixelARGB& s, uint32_t e)
{
    d.blend (s, e);
}

#if QUIBADOR_AVX2
// The same arithmetic as the four-pixel loop below, on eight; returns how many pixels it did.
__attribute__ ((target ("avx2"))) int linhaAvx2 (juce::PixelARGB* d, const juce::PixelARGB* s, int n, uint32_t e)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i extra = _mm256_set1_epi16 (short (e));
    const __m256i c256 = _mm256_set1_epi16 (256);
    const __m256i cheio = _mm256_set1_epi8 (char (0xFF));
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i sp = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (s + i));
        // Eight clear pixels leave d as it is, eight opaque ones at full strength replace it: the same
        // result as the arithmetic, without it (kept pictures and glyphs are mostly one or the other).
        if (_mm256_testz_si256 (sp, sp))
            continue;
        if (e == 256 && (uint32_t (_mm256_movemask_epi8 (_mm256_cmpeq_epi8 (sp, cheio))) & 0x88888888u) == 0x88888888u)
        {
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d + i), sp);
            continue;
        }
        const __m256i dp = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (d + i));
        __m256i sBaixo = _mm256_unpacklo_epi8 (sp, zero), sAlto = _mm256_unpackhi_epi8 (sp, zero);
        if (e != 256)
        {
            sBaixo = _mm256_srli_epi16 (_mm256_mullo_epi16 (sBaixo, extra), 8);
            sAlto = _mm256_srli_epi16 (_mm256_mullo_epi16 (sAlto, extra), 8);
        }
        const __m256i aBaixo = _mm256_sub_epi16 (c256, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sBaixo, 0xFF), 0xFF));
        const __m256i aAlto = _mm256_sub_epi16 (c256, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sAlto, 0xFF), 0xFF));
        const __m256i dBaixo = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (dp, zero), aBaixo), 8);
        const __m256i dAlto = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (dp, zero), aAlto), 8);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d + i),
                             _mm256_packus_epi16 (_mm256_add_epi16 (sBaixo, dBaixo), _mm256_add_epi16 (sAlto, dAlto)));
    }
    return i;
}

// The grain over the overlay's alpha (below), eight pixels at a time; returns how many it did.
__attribute__ ((target ("avx2"))) int graoAvx2 (juce::PixelARGB* destino, const uint8_t* alfas, const juce::PixelARGB* t, int n)
{
    const __m256i c256 = _mm256_set1_epi32 (256), c255 = _mm256_set1_epi32 (255), cor = _mm256_set1_epi32 (0x00FFFFFF);
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        const __m256i tp = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (t + k));
        const __m256i l = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (alfas + k)));
        const __m256i ta = _mm256_srli_epi32 (tp, 24);
        __m256i a = _mm256_add_epi32 (ta, _mm256_srli_epi32 (_mm256_mullo_epi16 (l, _mm256_sub_epi32 (c256, ta)), 8));
        a = _mm256_min_epi16 (a, c255);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (destino + k), _mm256_or_si256 (_mm256_and_si256 (tp, cor), _mm256_slli_epi32 (a, 24)));
    }
    return k;
}

// One colour over n pixels with the arithmetic of `linhaAvx2` at full strength; returns how many it did.
__attribute__ ((target ("avx2"))) int umaCorAvx2 (juce::PixelARGB* d, juce::PixelARGB cor, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sp = _mm256_set1_epi32 (int (cor.getNativeARGB()));
    const __m256i sBaixo = _mm256_unpacklo_epi8 (sp, zero), sAlto = _mm256_unpackhi_epi8 (sp, zero);
    const __m256i a = _mm256_set1_epi16 (short (256 - cor.getAlpha()));
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i dp = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (d + i));
        const __m256i dBaixo = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (dp, zero), a), 8);
        const __m256i dAlto = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (dp, zero), a), 8);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d + i),
                             _mm256_packus_epi16 (_mm256_add_epi16 (sBaixo, dBaixo), _mm256_add_epi16 (sAlto, dAlto)));
    }
    return i;
}

const bool temAvx2 = __builtin_cpu_supports ("avx2");
#endif

// One colour over n pixels: the pixels `linha` gives with a row of that colour at full strength.
void umaCor (juce::PixelARGB* d, juce::PixelARGB cor, int n)
{
    if (cor.getNativeARGB() == 0)
        return;
    if (cor.getAlpha() == 255)
    {
        std::fill_n (d, n, cor);
        return;
    }
    int i = 0;
#if QUIBADOR_AVX2
    if (temAvx2)
        i = umaCorAvx2 (d, cor, n);
#endif
    for (; i < n; ++i)
        misturar (d[i], cor, 256u);
}

void linha (juce::PixelARGB* d, const juce::PixelARGB* s, int n, uint32_t e)
{
    int i = 0;
#if QUIBADOR_AVX2
    if (temAvx2 && n >= 8)
        i = linhaAvx2 (d, s, n, e);
#endif
#if QUIBADOR_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i extra = _mm_set1_epi16 (short (e));
    const __m128i c256 = _mm_set1_epi16 (256);
    const __m128i cheio = _mm_set1_epi8 (char (0xFF));
    for (; i + 4 <= n; i += 4)
    {
        const __m128i sp = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + i));
        // four clear pixels change nothing; four opaque ones at full strength replace d
        if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (sp, zero)) == 0xFFFF)
            continue;
        if (e == 256 && (_mm_movemask_epi8 (_mm_cmpeq_epi8 (sp, cheio)) & 0x8888) == 0x8888)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + i), sp);
            continue;
        }
        const __m128i dp = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d + i));
        __m128i sBaixo = _mm_unpacklo_epi8 (sp, zero), sAlto = _mm_unpackhi_epi8 (sp, zero);
        if (e != 256)
        {
            sBaixo = _mm_srli_epi16 (_mm_mullo_epi16 (sBaixo, extra), 8);
            sAlto = _mm_srli_epi16 (_mm_mullo_epi16 (sAlto, extra), 8);
        }
        // 256 - alpha, in every channel of its pixel (alpha is the fourth byte)
        const __m128i aBaixo = _mm_sub_epi16 (c256, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sBaixo, 0xFF), 0xFF));
        const __m128i aAlto = _mm_sub_epi16 (c256, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sAlto, 0xFF), 0xFF));
        const __m128i dBaixo = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (dp, zero), aBaixo), 8);
        const __m128i dAlto = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (dp, zero), aAlto), 8);
        // sums up to 510; packing saturates them at 255 as the renderer clamps them
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + i),
                          _mm_packus_epi16 (_mm_add_epi16 (sBaixo, dBaixo), _mm_add_epi16 (sAlto, dAlto)));
    }
#endif
    for (; i < n; ++i)
        misturar (d[i], s[i], e);
}
} // namespace

void blit (juce::Image::BitmapData& destino, const juce::Image::BitmapData& origem, int x, int y, int alfa,
           juce::Rectangle<int> area)
{
    // (the destination may be an opaque RGB image with four bytes a pixel: its first three are the same)
    jassert ((destino.pixelFormat == juce::Image::ARGB || destino.pixelFormat == juce::Image::RGB) && origem.pixelFormat == juce::Image::ARGB);
    jassert (destino.pixelStride == 4 && origem.pixelStride == 4);
    area = area.getIntersection ({ x, y, origem.width, origem.height }).getIntersection ({ destino.width, destino.height });
    if (area.isEmpty() || alfa <= 0)
        return;

    // As the renderer does it: a line's first pixel is blended with the extra alpha (opacity + 1), the
    // others with a full-coverage level of 255 times that / 256, or plainly from 0xfe on.
    const auto extra = uint32_t (std::min (alfa, 255) + 1);
    const auto nivel = (255u * extra) >> 8;
    const auto resto = nivel < 0xfe ? nivel : 256u;
    for (int l = area.getY(); l < area.getBottom(); ++l)
    {
        auto* d = reinterpret_cast<juce::PixelARGB*> (destino.getPixelPointer (area.getX(), l));
        const auto* s = reinterpret_cast<const juce::PixelARGB*> (origem.getPixelPointer (area.getX() - x, l - y));
        misturar (*d, *s, extra);
        linha (d + 1, s + 1, area.getWidth() - 1, resto);
    }
}

void sobre (juce::PixelARGB* destino, const juce::PixelARGB* origem, int n)
{
    linha (destino, origem, n, 256u);
}

void preencher (juce::Image::BitmapData& destino, const juce::PixelARGB* cores, juce::Rectangle<int> area)
{
    jassert (destino.pixelStride == 4);
    area = area.getIntersection ({ destino.width, destino.height });
    for (int l = area.getY(); l < area.getBottom(); ++l)
        std::fill_n (reinterpret_cast<juce::PixelARGB*> (destino.getPixelPointer (area.getX(), l)), area.getWidth(), cores[l]);
}

void graoSobreAlfa (juce::PixelARGB* destino, const uint8_t* alfas, const juce::PixelARGB* linhaTile, int larguraTile,
                    int coluna, int n)
{
    // Over black, a pixel's colour is the tile's; only the alpha is blended: a = t + l (256 - t) / 256.
    int i = 0;
    while (i < n)
    {
        const int trecho = std::min (n - i, larguraTile - coluna);
        const auto* t = linhaTile + coluna;
        int k = 0;
#if QUIBADOR_AVX2
        if (temAvx2 && trecho >= 8)
            k = graoAvx2 (destino + i, alfas + i, t, trecho);
#endif
#if QUIBADOR_SSE2
        const __m128i zero = _mm_setzero_si128();
        const __m128i c256 = _mm_set1_epi32 (256), c255 = _mm_set1_epi32 (255), cor = _mm_set1_epi32 (0x00FFFFFF);
        for (; k + 4 <= trecho; k += 4)
        {
            const __m128i tp = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (t + k));
            int32_t quatro;
            std::memcpy (&quatro, alfas + i + k, 4);
            const __m128i l = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (quatro), zero), zero);
            const __m128i ta = _mm_srli_epi32 (tp, 24);
            __m128i a = _mm_add_epi32 (ta, _mm_srli_epi32 (_mm_mullo_epi16 (l, _mm_sub_epi32 (c256, ta)), 8));
            a = _mm_min_epi16 (a, c255);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destino + i + k), _mm_or_si128 (_mm_and_si128 (tp, cor), _mm_slli_epi32 (a, 24)));
        }
#endif
        for (; k < trecho; ++k)
        {
            juce::PixelARGB p (alfas[i + k], 0, 0, 0);
            p.blend (t[k]);
            destino[i + k] = p;
        }
        i += trecho;
        coluna = 0;
    }
}

void Trechos::preparar (const juce::Image::BitmapData& imagem)
{
    jassert (imagem.pixelFormat == juce::Image::ARGB && imagem.pixelStride == 4);
    // Runs of one colour shorter than this are left with the pixels around them (not worth a call).
    constexpr int MINIMO = 16;
    trechos.clear();
    linhas.assign (1, 0);
    for (int y = 0; y < imagem.height; ++y)
    {
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (imagem.getLinePointer (y));
        int x = 0, inicioPixels = 0;
        while (x < imagem.width)
        {
            int fim = x + 1;
            while (fim < imagem.width && p[fim].getNativeARGB() == p[x].getNativeARGB())
                ++fim;
            if (fim - x >= MINIMO)
            {
                if (x > inicioPixels)
                    trechos.push_back ({ inicioPixels, x, pixels, {} });
                trechos.push_back ({ x, fim, p[x].getNativeARGB() == 0 ? claro : liso, p[x] });
                inicioPixels = fim;
            }
            x = fim;
        }
        if (imagem.width > inicioPixels)
            trechos.push_back ({ inicioPixels, imagem.width, pixels, {} });
        linhas.push_back (trechos.size());
    }
}

void Trechos::sobre (juce::Image::BitmapData& destino, const juce::Image::BitmapData& imagem, int y0, juce::Rectangle<int> area)
{
    area = area.getIntersection ({ 0, y0, imagem.width, int (linhas.size()) - 1 }).getIntersection ({ destino.width, destino.height });
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* d = reinterpret_cast<juce::PixelARGB*> (destino.getLinePointer (y));
        const auto* s = reinterpret_cast<const juce::PixelARGB*> (imagem.getLinePointer (y - y0));
        for (size_t i = linhas[size_t (y - y0)]; i < linhas[size_t (y - y0) + 1]; ++i)
        {
            const auto& t = trechos[i];
            const int x0 = std::max (t.x0, area.getX()), x1 = std::min (t.x1, area.getRight());
            if (x0 >= x1 || t.tipo == claro)
                continue;
            if (t.tipo == pixels)
            {
                linha (d + x0, s + x0, x1 - x0, 256u);
                continue;
            }
            umaCor (d + x0, t.cor, x1 - x0);
        }
    }
}

int alfa (float opacidade)
{
    return juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, opacidade)).getAlpha();
}

namespace
{
// The pixels of an ARGB image read as RGB: each pixel's first three bytes are blue, green and red in both.
class VistaRgb : public juce::ImagePixelData
{
public:
    explicit VistaRgb (const juce::Image& opaca)
        : juce::ImagePixelData (juce::Image::RGB, opaca.getWidth(), opaca.getHeight()), imagem (opaca)
    {
        jassert (opaca.getFormat() == juce::Image::ARGB);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        jassertfalse; // a source only: draw into the image it shows
        return imagem.createLowLevelContext();
    }

    Ptr clone() override { return new VistaRgb (imagem.createCopy()); }
    std::unique_ptr<juce::ImageType> createType() const override { return imagem.getPixelData()->createType(); }

    void initialiseBitmapData (juce::Image::BitmapData& b, int x, int y, juce::Image::BitmapData::ReadWriteMode modo) override
    {
        imagem.getPixelData()->initialiseBitmapData (b, x, y, modo);
        b.pixelFormat = juce::Image::RGB;
    }

private:
    juce::Image imagem;
};
} // namespace

juce::Image comoRgb (const juce::Image& opaca)
{
    return juce::Image (new VistaRgb (opaca));
}
} // namespace mistura
