/*
 * Paints the television. A cabinet sits behind a screen clipped to a rounded rectangle. While the
 * scene is playing the screen shows the chord on a star with a caption and a step bar, otherwise
 * moving snow and the "SEM SINAL" messages. A scan band, grain, scanlines, labels and a vignette
 * go over it, then a lamp and the brand name below it. With guardarCamadas set, the cabinet, the
 * vignette and a grain tile at device scale are rendered once into images and reused until the
 * bounds or the pixel scale change; otherwise they are drawn every frame. All motion is computed
 * from cena.agora and the other scene fields read here.
 */
#include "Tv.h"

#include "Pintura.h"
#include "Mistura.h"
#include "Ui.h"

#include "../engine/Padroes.h"
#include "../theory/Escalas.h"

#include <cmath>

// The grain tile comes from a fixed seed, so every television shows the same grain pattern.
Tv::Tv (const Cena& c) : cena (c), grao (ui::grao (7, 0.35f))
{
    // Mouse clicks pass through to whatever lies beneath the television.
    setInterceptsMouseClicks (false, false);
}

juce::Rectangle<float> Tv::tela() const
{
    const float w = float (getWidth()), h = float (getHeight());
    // The screen is inset 12 units on the left, right and top and ends 24 above the bottom,
    // leaving a strip for the lamp and name. For example, 300 x 200 gives {12, 12, 276, 164}. Both
    // sizes are clamped to zero, so a tiny component gets an empty screen.
    return { 12.0f, 12.0f, std::max (0.0f, w - 24.0f), std::max (0.0f, std::max (0.0f, h - 24.0f) - 12.0f) };
}

juce::Rectangle<int> Tv::cobertaPelaTela() const
{
    // Inside its rounded outline's straight sides, two units in for antialiased edges between device pixels.
    return tela().getSmallestIntegerContainer().reduced (2, 16);
}

void Tv::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float w = b.getWidth(), h = b.getHeight();
    // Scene time, from which every animation below is computed.
    const float t = float (cena.agora);

    const auto tela = Tv::tela();
    const float sx = tela.getX(), sy = tela.getY(), sw = tela.getWidth(), sh = tela.getHeight(), sb = sy + sh;
    const float cx = tela.getCentreX(), cy = tela.getCentreY();

    // Both drawings take a Graphics so that the same code can fill the cached layers or paint
    // straight to the screen.
    const auto gabinete = [&] (juce::Graphics& gg) {
        gg.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2A2E34), 0.0f, 0.0f, juce::Colour (0xFF08090B), 0.0f, h, false));
        gg.fillRoundedRectangle (b, 16.0f);
        gg.setColour (juce::Colours::black);
        gg.drawRoundedRectangle (1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f), 16.0f, 2.0f);
    };
    const auto vinheta = [&] (juce::Graphics& gg) {
        gg.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, cx, cy, juce::Colours::black.withAlpha (0.7f), sx, sy, true));
        gg.fillRect (tela);
    };

    // The cabinet and the vignette come from layers drawn once for this size and pixel scale, in device
    // pixels: the vignette's pixels are the gradient's own, the cabinet's differ by a rounding step on its
    // antialiased rim.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool camadas = guardarCamadas;
    // The first paint always builds the layers, because the stored bounds start empty and the
    // stored scale starts at zero. After that they are rebuilt only on a change of size or scale;
    // the 0.0001 tolerance ignores float noise in the scale.
    if (camadas && (tamanhoCamadas != getLocalBounds() || std::abs (escalaCamadas - s) > 0.0001f))
    {
        tamanhoCamadas = getLocalBounds();
        escalaCamadas = s;
        // The layer size in device pixels, at least 1 x 1; for example, a width of 300 at scale
        // 1.5 gives 450.
        const int cw = std::max (1, juce::roundToInt (float (getWidth()) * s)), ch = std::max (1, juce::roundToInt (float (getHeight()) * s));
        camadaGabinete = juce::Image (juce::Image::ARGB, cw, ch, true);
        camadaVinheta = juce::Image (juce::Image::ARGB, cw, ch, true);
        juce::Graphics cg (camadaGabinete), vg (camadaVinheta);
        // The drawing stays in component units, scaled by s so that each layer pixel is one device
        // pixel.
        cg.addTransform (juce::AffineTransform::scale (s));
        vg.addTransform (juce::AffineTransform::scale (s));
        gabinete (cg);
        vinheta (vg);
        // and the grain tile stretched once to the pixel scale
        const int lado = std::max (1, juce::roundToInt (192.0f * s));
        // At scale 1 the original 192-pixel tile is used as it is; at scale 2, for example, it is
        // resampled once to 384.
        if (lado == 192)
        {
            graoNaTela = grao;
        }
        else
        {
            graoNaTela = juce::Image (juce::Image::ARGB, lado, lado, true);
            juce::Graphics gg (graoNaTela);
            gg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            gg.drawImageTransformed (grao, juce::AffineTransform::scale (float (lado) / 192.0f));
        }
    }
    // Maps device-pixel layers back to component units, so that each layer pixel lands on a device
    // pixel.
    const auto naTela = juce::AffineTransform::scale (1.0f / s);
    if (camadas)
    {
        // The screen's opaque black below covers its inside whole (where its rounded outline leaves every
        // pixel covered): the cabinet is laid only around it, with a margin of two units for the antialiased
        // edges of this clip where the television falls between device pixels.
        juce::Graphics::ScopedSaveState semTela (g);
        const auto dentro = tela.getSmallestIntegerContainer();
        // Together the two exclusions leave a cross: this tall band and the wide band of
        // cobertaPelaTela. The cabinet is still drawn only under the four corners, where the
        // rounded outline leaves partly covered pixels.
        g.excludeClipRegion (dentro.reduced (16, 2));
        g.excludeClipRegion (cobertaPelaTela());
        g.drawImageTransformed (camadaGabinete, naTela);
    }
    else
    {
        gabinete (g);
    }

    {
        juce::Graphics::ScopedSaveState estado (g);
        juce::Path moldura;
        moldura.addRoundedRectangle (tela, 14.0f);
        // Everything until the end of this block stays inside the screen's rounded outline, whose
        // radius is 14.
        g.reduceClipRegion (moldura);
        g.setColour (juce::Colour (0xFF070908));
        g.fillRect (tela);

        if (cena.tocando)
        {
            const float a = cena.flash (cena.tAcorde, 0.25), k = cena.flash (cena.tBumbo, 0.1);
            // The star's outer radius. For example, with sh = 164 and both flashes at zero, K =
            // 49.2; a chord flash of 1 enlarges it by 14%.
            const float K = 0.3f * sh * (1.0f + 0.14f * a + 0.04f * k);
            juce::Path estrela;
            // Built at the origin so that it can be scaled before P moves it into place.
            estrela.addStar ({ 0.0f, 0.0f }, 5, 0.42f * K, K, 0.0f);
            // A slow rocking of up to 0.07 rad, centred 14 units above the screen's centre.
            const auto P = juce::AffineTransform::rotation (std::sin (0.9f * t) * 0.07f).translated (cx, cy - 14.0f);

            g.setColour (ui::vermelho.withAlpha (0.1f + 0.12f * a));
            // Two larger translucent copies behind the star form its glow.
            for (const float escala : { 1.35f, 1.18f })
                g.fillPath (estrela, juce::AffineTransform::scale (escala).followedBy (P));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFF4A5E), cx, cy - 14.0f - K,
                                                     juce::Colour (0xFFA0001A), cx, cy - 14.0f + K, false));
            g.fillPath (estrela, P);
            g.setColour (juce::Colour (0xFFFF8A98).withAlpha (0.6f));
            g.strokePath (estrela, juce::PathStrokeType (1.5f), P);

            char nome[16], romano[16];
            // Clamping keeps the scale index inside ESCALAS.
            const int escala = juce::jlimit (0, quibador::NUM_ESCALAS - 1, int (cena.escala));
            quibador::nomeAcorde (cena.acorde, cena.tom, quibador::ESCALAS[escala], nome, romano);

            auto letras = textoEmPath (juce::String::fromUTF8 (nome), ui::impact (0.62f * K), 0.0f, 0.0f);
            const auto lb = letras.getBounds();
            // While the chord flash is above 0.5, the name shakes sideways by up to 3 units.
            const float j = a > 0.5f ? 3.0f * std::sin (90.0f * t) : 0.0f;
            // Centres the text's bounds on the star's centre, then moves it 4 units down.
            letras.applyTransform (juce::AffineTransform::translation (cx - (lb.getWidth() * 0.5f + lb.getX()) + j,
                                                                       (cy - 14.0f) - (lb.getHeight() * 0.5f + lb.getY()) + 4.0f));
            g.setColour (juce::Colours::black.withAlpha (0.7f));
            g.strokePath (letras, juce::PathStrokeType (4.0f));
            g.setColour (juce::Colours::white);
            g.fillPath (letras);

            g.setColour (ui::verde);
            g.setFont (ui::din (17.0f));
            g.drawText (legenda (cena, romano), juce::Rectangle<float> (sx, sb - 30.0f, sw, 30.0f), juce::Justification::centred, true);

            g.setColour (ui::verde.withAlpha (0.25f));
            g.fillRect (sx + 10.0f, sb - 5.0f, sw - 20.0f, 2.0f);
            g.setColour (ui::verde);
            // The bar fills passoAtual + 1 sixteenths of its width; for example, passoAtual 7
            // fills half of it.
            g.fillRect (sx + 10.0f, sb - 5.0f, (sw - 20.0f) * float (cena.passoAtual + 1) * 0.0625f, 2.0f);
        }
        else
        {
            // Seeding with the truncated 30·t keeps the snow still between ticks, so it changes 30
            // times per unit of scene time.
            juce::Random aleatorio { juce::int64 (30.0f * t) };
            for (int i = 0; i < 900; ++i)
            {
                const float x = aleatorio.nextFloat(), y = aleatorio.nextFloat();
                g.setColour (juce::Colours::white.withAlpha (aleatorio.nextFloat() * 0.35f));
                g.fillRect (sx + x * sw, sy + y * sh, 2.0f, 1.5f);
            }
            // The blink's alpha swings between 0.3 and 1.0.
            g.setColour (juce::Colours::white.withAlpha (0.65f + 0.35f * std::sin (7.0f * t)));
            g.setFont (ui::impact (36.0f));
            g.drawText ("SEM SINAL", juce::Rectangle<float> (sx, sy, sw, std::max (0.0f, sh - 50.0f)), juce::Justification::centred, true);
            g.setColour (ui::verde);
            g.setFont (ui::din (17.0f));
            g.drawText ("APERTE PLAY NA DAW", juce::Rectangle<float> (sx, sb - 86.0f, sw, 42.0f), juce::Justification::centred, true);
            g.setColour (ui::lima.withAlpha (0.8f));
            g.setFont (ui::din (14.0f));
            g.drawText ("OU TOQUE O TECLADO: EU ORGANIZO A NOTA", juce::Rectangle<float> (sx, sb - 48.0f, sw, 30.0f),
                        juce::Justification::centred, true);
        }

        // Scan band, grain, scanlines
        const float c = sy + std::fmod (55.0f * t, sh + 60.0f) - 30.0f;
        juce::ColourGradient banda (juce::Colours::transparentWhite, 0.0f, c - 18.0f, juce::Colours::transparentWhite, 0.0f, c + 18.0f, false);
        banda.addColour (0.5, juce::Colours::white.withAlpha (0.08f));
        g.setGradientFill (banda);
        // transparent outside its 36 rows: only those are filled
        g.fillRect (tela.getIntersection ({ sx, std::floor (c - 18.0f), sw, 38.0f }));

        // The grain tile repeated from its anchor, drawn tile by tile: the same pixels as a tiled fill. With
        // the layers, the tile is the one stretched to the pixel scale, laid on whole device pixels.
        {
            juce::Graphics::ScopedSaveState grao0 (g);
            g.reduceClipRegion (tela.getSmallestIntegerContainer());
            g.setOpacity (0.8f);
            // The tile's anchor drifts at 977 and 613 units per unit of time, taken modulo the
            // tile size.
            const int ax = int (juce::int64 (977.0f * t) % 192), ay = int (juce::int64 (613.0f * t) % 192);
            // Moves the anchor back by whole tiles to the first position at or before the screen's
            // edge. For example, ax = 100 and sx = 12 give ceil(88/192) = 1, so x0 = -92.
            const int x0 = ax - 192 * int (std::ceil ((float (ax) - sx) / 192.0f)), y0 = ay - 192 * int (std::ceil ((float (ay) - sy) / 192.0f));
            if (camadas)
            {
                const int lado = graoNaTela.getWidth();
                // Each start is rounded to a whole device pixel and stepped by the scaled tile's
                // side, so the tiles meet without gaps or overlaps.
                const int dx0 = juce::roundToInt (float (x0) * s), dy0 = juce::roundToInt (float (y0) * s);
                for (int y = dy0; float (y) < sb * s; y += lado)
                    for (int x = dx0; float (x) < (sx + sw) * s; x += lado)
                        g.drawImageTransformed (graoNaTela, juce::AffineTransform::translation (float (x), float (y)).followedBy (naTela));
            }
            else
            {
                for (int y = y0; float (y) < sb; y += 192)
                    for (int x = x0; float (x) < sx + sw; x += 192)
                        g.drawImageAt (grao, x, y);
            }
        }

        // One darkened row every 3 units.
        g.setColour (juce::Colours::black.withAlpha (0.32f));
        for (float y = sy; y < sb; y += 3.0f)
            g.fillRect (sx, y, sw, 1.0f);

        const juce::Rectangle<float> rotulo (sx + 10.0f, sy + 6.0f, std::max (0.0f, sw - 20.0f), std::max (0.0f, sh - 12.0f));
        g.setColour (ui::verde.withAlpha (0.8f));
        g.setFont (ui::mono (11.0f));
        g.drawText ("CH 24", rotulo, juce::Justification::topLeft, true);

        // REC blinks: it shows for the first 0.6 of each unit of scene time, only while the scene
        // is both recording and playing.
        if (cena.gravando && cena.tocando && std::fmod (cena.agora, 1.0) < 0.6)
        {
            g.setColour (ui::vermelho);
            g.fillEllipse (sx + sw - 52.0f, sy + 9.0f, 8.0f, 8.0f);
            g.drawText ("REC", rotulo, juce::Justification::topRight, true);
        }

        // Drawn last inside the clip, so the vignette darkens everything on the screen.
        if (camadas)
            g.drawImageTransformed (camadaVinheta, naTela);
        else
            vinheta (g);
    }

    // The lamp and the name are drawn outside the screen's clip, in the bottom strip.
    g.setColour (cena.tocando ? ui::verde : ui::vermelho);
    g.fillEllipse (w - 30.0f, h - 16.0f, 6.0f, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.setFont (ui::din (11.0f));
    g.drawText ("QUIBAVISION", juce::Rectangle<float> (0.0f, h - 20.0f, w, 16.0f), juce::Justification::centred, true);
}

juce::String Tv::legenda (const Cena& c, const char* romano)
{
    // For a non-negative compasso this gives a bar from 1 to 4; for example, 6 gives "3/4".
    auto texto = juce::String::fromUTF8 (romano) + "   COMPASSO " + juce::String (c.compasso % 4 + 1) + "/4";
    // A section index outside the table, including a negative one, adds no section name.
    if (c.secao >= 0 && c.secao < quibador::NUM_SECOES)
        texto += "   " + juce::String::fromUTF8 (quibador::SECOES[c.secao].nome);
    return texto;
}
