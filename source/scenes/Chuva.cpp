/*
 * Renders falling columns of 0 and 1 glyphs in a near and a far layer. The constructor makes six
 * glowing glyph images (three colours, two digits) and lays out the columns from a fixed seed;
 * avancar moves the columns and respawns those that pass below the area. percorrer walks every
 * visible digit of a frame and hands each to a callback, which desenhar blits and digitos
 * collects. Both go through a cache of glyphs pre-stretched to the device scale at quarter-pixel
 * offsets, built on first use and rebuilt when the scale changes.
 */
#include "Chuva.h"

#include "Mistura.h"
#include "Ui.h"

#include <cmath>

namespace
{
// Index 0 colours each head; 1 and 2 colour the tails.
const juce::Colour CORES[3] = { juce::Colour (0xFFF0FFF0), ui::verde, ui::lima };

juce::Image glifo (juce::Colour cor, const char* digito)
{
    // Drawn at 3x into a 14 by 20 cell, then blurred with an 11-tap Gaussian; drawing the blur
    // twice under the sharp glyph gives a glow.
    juce::Image nitido (juce::Image::ARGB, 42, 60, true);
    {
        juce::Graphics g (nitido);
        g.addTransform (juce::AffineTransform::scale (3.0f));
        g.setColour (cor);
        g.setFont (ui::mono (15.0f));
        g.drawText (digito, juce::Rectangle<float> (0.0f, 0.0f, 14.0f, 20.0f), juce::Justification::centred, true);
    }
    juce::Image borrado (juce::Image::ARGB, 42, 60, true);
    juce::ImageConvolutionKernel nucleo (11);
    nucleo.createGaussianBlur (4.0f);
    nucleo.applyToImage (borrado, nitido, borrado.getBounds());

    juce::Image final (juce::Image::ARGB, 42, 60, true);
    juce::Graphics g (final);
    g.drawImageAt (borrado, 0, 0);
    g.drawImageAt (borrado, 0, 0);
    g.drawImageAt (nitido, 0, 0);
    return final;
}
} // namespace

float Chuva::hash01 (uint32_t x)
{
    // Integer mixing with shifts and odd multipliers; the final XOR keeps 24 bits, and dividing by
    // 2^24 puts the result in [0, 1).
    x ^= x >> 16;
    x *= 2146121005u;
    x ^= x >> 15;
    x *= 2221713035u;
    return float ((x >> 8) ^ (x >> 24)) / 16777216.0f;
}

int Chuva::bitHash (uint32_t x)
{
    return int (2.0f * hash01 (x));
}

void Chuva::sortear (Coluna& c, float y0Escala, float y0Desvio, float velocidadeBase)
{
    // The four draws come from the seeded generator in a fixed order, so the same size gives the
    // same rain on each construction. Length runs from 12 to 37 rows and speed from base to base +
    // 140 units a second.
    const float r = aleatorio.nextFloat();
    const float s = aleatorio.nextFloat();
    const int n = aleatorio.nextInt (26);
    const int k = aleatorio.nextInt();
    c.y = r * y0Escala + y0Desvio;
    c.velocidade = s * 140.0f + velocidadeBase;
    c.comprimento = n + 12;
    c.semente = k;
}

Chuva::Chuva (int largura, int alturaArea) : altura (float (alturaArea)), aleatorio (24600)
{
    for (int cor = 0; cor < 3; ++cor)
    {
        glifos[2 * cor] = glifo (CORES[cor], "0");
        glifos[2 * cor + 1] = glifo (CORES[cor], "1");
    }

    // Near columns sit every 14 units and far ones every 16.8 at 0.62 size; both start between 300
    // units above the top and the bottom.
    for (int i = 0; 14 * i < largura; ++i)
    {
        Coluna c;
        c.x = float (14 * i + 4);
        c.tamanho = 1.0f;
        sortear (c, altura + 300.0f, -300.0f, 70.0f);
        colunas.push_back (c);
    }
    for (int j = 0; float (j) * 16.8f < float (largura); ++j)
    {
        Coluna c;
        c.x = float (j) * 16.8f + 11.0f;
        c.tamanho = 0.62f;
        sortear (c, altura + 300.0f, -300.0f, 45.0f);
        colunas.push_back (c);
    }
}

void Chuva::avancar (float dt, float v)
{
    for (auto& c : colunas)
    {
        c.y += c.velocidade * v * dt;
        // Respawns once the tail's top, comprimento cells of 18 × tamanho above the head, is below
        // the area; the new head starts up to 200 units above the top at the layer's base speed.
        if (c.y - float (c.comprimento) * 18.0f * c.tamanho > altura)
            sortear (c, -200.0f, 0.0f, c.tamanho < 1.0f ? 45.0f : 70.0f);
    }
}

void Chuva::prepararCache (float escala) const
{
    cache.escala = escala;
    cache.imagens.clear();
    for (const float tamanho : { 1.0f, 0.62f })
    {
        const float larguraGlifo = 14.0f * tamanho * escala, alturaGlifo = 18.0f * tamanho * escala;
        // One pixel more than the rounded cell, so a glyph offset by up to 0.75 pixel still fits:
        // at escala 2 a near cell of 28 by 36 gets a 29 by 37 image. In all, 2 sizes × 6 glyphs ×
        // 16 phases = 192 images.
        const int w = int (std::ceil (larguraGlifo)) + 1, h = int (std::ceil (alturaGlifo)) + 1;
        for (const auto& glifo : glifos)
            for (int fy = 0; fy < FASES; ++fy)
                for (int fx = 0; fx < FASES; ++fx)
                {
                    juce::Image imagem (juce::Image::ARGB, w, h, true);
                    juce::Graphics g (imagem);
                    g.drawImage (glifo, juce::Rectangle<float> (float (fx) / FASES, float (fy) / FASES, larguraGlifo, alturaGlifo));
                    cache.imagens.push_back (imagem);
                }
    }
}

const juce::Image& Chuva::glifoNaTela (int camada, int glifo, int faseY, int faseX) const
{
    // The index must follow prepararCache's loop order: size (near 0, far 1), glyph, y phase, x
    // phase.
    return cache.imagens[size_t (((camada * 6 + glifo) * FASES + faseY) * FASES + faseX)];
}

// Every digit of a frame in device pixels (`escala` of them per unit): the glyph pre-stretched for its
// cell, its integer position and its opacity, in drawing order.
template <typename Desenho>
void Chuva::percorrer (float escala, float o, double tempo, float flash, Desenho&& desenho) const
{
    // The starting escala of 0 forces the build on first use, and any scale change rebuilds it;
    // Digito pointers from earlier calls refer to the images this replaces.
    if (std::abs (escala - cache.escala) > 0.0001f)
        prepararCache (escala);
    const auto naTela = [escala] (float v, int& inteiro) {
        const float d = v * escala;
        auto base = int (std::floor (d));
        // Splits a device coordinate into a whole pixel and a quarter phase, and a fraction
        // rounding to 4 carries into the next pixel: d = 20.6 gives 20 with phase 2, d = 20.9
        // gives 21 with phase 0.
        int fase = int (std::lround ((d - float (base)) * FASES));
        if (fase == FASES)
        {
            ++base;
            fase = 0;
        }
        inteiro = base;
        return fase;
    };

    // Flash raises brightness from 0.9 to 1.3; the opacity is clamped to 1 when handed out.
    const float brilho = 0.9f + 0.4f * flash;
    const float fase = float (tempo) * 2.1f;
    for (size_t i = 0; i < colunas.size(); ++i)
    {
        const auto& c = colunas[i];
        if (c.comprimento <= 0)
            continue;
        const float f = 18.0f * c.tamanho;
        const int h = int (std::floor (c.y / f));
        // Digits re-hash 2, 3 or 4 times a second, depending on the column index.
        const auto relogio = uint32_t (uint64_t (int64_t (double (i % 3 + 2) * tempo)));
        const bool perto = c.tamanho >= 1.0f;
        const float b = perto ? 1.0f : 0.55f;
        const auto semente = uint32_t (c.semente);
        // A third of the seeds give lima tails; the rest give verde.
        const int corCauda = semente % 3u == 0 ? 2 : 1;

        // Only the rows inside the area: from the head up to the tail's end, clipped to the area.
        const int linhaBaixa = std::min (h, int (std::floor (altura / f)));
        // The floor of -1 keeps a row that reaches in from above the top.
        const int linhaAlta = std::max (h - (c.comprimento - 1), -1);
        for (int linha = linhaBaixa; linha >= linhaAlta; --linha)
        {
            const float y = float (linha) * f;
            if (y < -f || y > altura)
                continue;
            const int j = h - linha;
            // The head is at full strength and the tail fades with distance j: length 20 with j =
            // 10 gives 0.5^0.6 ≈ 0.66, × 0.95 ≈ 0.63, before b, o and brilho.
            const float opacidade = j == 0 ? b * o * brilho
                                           : std::pow (1.0f - float (j) / float (c.comprimento), 0.6f) * 0.95f * b * o * brilho;
            const int cor = j == 0 ? 0 : corCauda;
            // Hashed from the row, not from the column's position, so a digit stays put in its row
            // while the column slides past, changing only when relogio ticks.
            const int digito = bitHash (uint32_t (linha) * 2654435761u ^ semente ^ relogio);
            // Sways sideways by up to 1.8 units, following a sine of row, time and column.
            const float x = c.x + 1.8f * std::sin (float (linha) * f * 0.04f + fase + float (i));
            int px = 0, py = 0;
            const int faseX = naTela (x, px);
            const int faseY = naTela (y, py);
            desenho (glifoNaTela (perto ? 0 : 1, 2 * cor + digito, faseY, faseX), px, py, juce::jlimit (0.0f, 1.0f, opacidade));
        }
    }
}

void Chuva::desenhar (juce::Graphics& g, float o, double tempo, float flash) const
{
    // Draw in device pixels: the glyphs are pre-stretched for the current scale.
    const float escala = g.getInternalContext().getPhysicalPixelScaleFactor();
    {
        juce::Graphics::ScopedSaveState estado (g);
        // Undoing the scale makes drawImageAt's integer positions device pixels, so the
        // pre-stretched glyphs are blitted without resampling.
        g.addTransform (juce::AffineTransform::scale (1.0f / escala));
        percorrer (escala, o, tempo, flash, [&g] (const juce::Image& glifo, int x, int y, float opacidade) {
            g.setOpacity (opacidade);
            g.drawImageAt (glifo, x, y);
        });
    }
    // Leaves the context at full opacity for the owner's later drawing.
    g.setOpacity (1.0f);
}

void Chuva::digitos (std::vector<Digito>& saida, float escala, float o, double tempo, float flash) const
{
    saida.clear();
    percorrer (escala, o, tempo, flash, [&saida] (const juce::Image& glifo, int x, int y, float opacidade) {
        // Digits whose opacity maps to alpha 0 are dropped.
        const int a = mistura::alfa (opacidade);
        if (a > 0)
            saida.push_back ({ &glifo, x, y, a });
    });
}
