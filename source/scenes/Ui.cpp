#include "Ui.h"

#include "FontesData.h"

namespace ui
{
namespace
{
// A font family asked for by name with two fallbacks, as newer frameworks' font options allow. When none
// of the three is installed (on Linux none of them usually is), a free stand-in embedded in the plug-in
// is used, so that the editor looks the same on every machine.
struct Familia
{
    const char* nomes[3];
    int estilo;
    const char* dados;
    int tamanho;
};

const Familia IMPACT { { "Impact", "Arial Black", "Arial" }, juce::Font::plain, FontesData::NotoSansExtraCondensedBlack_ttf, FontesData::NotoSansExtraCondensedBlack_ttfSize };
const Familia DIN { { "DIN Condensed", "Arial Narrow", "Arial" }, juce::Font::bold, FontesData::NotoSansCondensedBold_ttf, FontesData::NotoSansCondensedBold_ttfSize };
const Familia MONO { { "Menlo", "Consolas", "Courier New" }, juce::Font::bold, FontesData::DejaVuSansMonoBold_ttf, FontesData::DejaVuSansMonoBold_ttfSize };

bool instalada (const char* nome)
{
    static const juce::StringArray nomes = juce::Font::findAllTypefaceNames();
    return nomes.contains (nome);
}

juce::Font fonte (const Familia& familia, float altura)
{
    for (const char* nome : familia.nomes)
        if (instalada (nome))
            return juce::Font (nome, altura, familia.estilo);

    // The embedded faces are already of the family's weight.
    static std::map<const Familia*, juce::Typeface::Ptr> embutidas;
    auto& face = embutidas[&familia];
    if (face == nullptr)
        face = juce::Typeface::createSystemTypefaceFor (familia.dados, size_t (familia.tamanho));
    return juce::Font (face).withHeight (altura);
}
} // namespace

juce::Font impact (float altura) { return fonte (IMPACT, altura); }
juce::Font din (float altura) { return fonte (DIN, altura); }
juce::Font mono (float altura) { return fonte (MONO, altura); }

juce::String maiusculas (juce::String texto)
{
    texto = texto.toUpperCase();
    static const char* const pares[][2] = { { u8"á", u8"Á" }, { u8"é", u8"É" }, { u8"í", u8"Í" }, { u8"ó", u8"Ó" }, { u8"ú", u8"Ú" }, { u8"â", u8"Â" }, { u8"ê", u8"Ê" }, { u8"ô", u8"Ô" }, { u8"ã", u8"Ã" }, { u8"õ", u8"Õ" }, { u8"ç", u8"Ç" } };
    for (const auto& par : pares)
        texto = texto.replace (juce::String::fromUTF8 (par[0]), juce::String::fromUTF8 (par[1]));
    return texto;
}

juce::Image grao (int semente, float quantidade)
{
    juce::Image tile (juce::Image::ARGB, 192, 192, true);
    juce::Random aleatorio { juce::int64 (semente) };
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 192; ++x)
        {
            const float v = aleatorio.nextFloat();
            const auto cor = v > 0.5f ? juce::Colours::white : juce::Colours::black;
            const float alfa = aleatorio.nextFloat() * std::abs (v - 0.5f) * quantidade * 2.0f;
            tile.setPixelAt (x, y, cor.withAlpha (alfa));
        }
    return tile;
}
} // namespace ui
