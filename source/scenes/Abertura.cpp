/*
 * Draws a timed intro from one function of time, cena_, which layers its elements in eased time
 * windows and pulses them with voz, the clip's loudness read from the envelope at 60 samples a
 * second. paint takes t from the scene clock minus inicio. Before SAIDA it draws cena_ live. After
 * that it renders cena_ at SAIDA once into quadro at device resolution and breaks that picture
 * into 18 sliding strips until DURACAO, when the component hides. comecar sets inicio and clears
 * quadro; mouseDown jumps to the exit, and fundo lets an owner draw the black and rain backdrop
 * itself with the same values.
 */
#include "Abertura.h"

#include "Pintura.h"
#include "Ui.h"

#include <cmath>

const char* const Abertura::CREDITO = "QUIBADOR AUDIO APRESENTA";

namespace
{
// Smoothstep: clamps x to [0, 1] and eases it, reaching 0 and 1 with zero slope; x = 0.25 gives
// 0.0625 × 2.5 = 0.15625.
float suave (double x)
{
    x = juce::jlimit (0.0, 1.0, x);
    return float (x * x * (3.0 - 2.0 * x));
}

// Puts the centre of the path's bounds on the origin, so a later scale and translation lands that
// centre exactly on the target point.
juce::Path centrado (juce::Path p)
{
    const auto c = p.getBounds().getCentre();
    p.applyTransform (juce::AffineTransform::translation (-c.x, -c.y));
    return p;
}

// Full-width bands alternate red and cyan at random heights from 2 to alturaMaxima + 2 units; the
// caller's Random decides whether the pattern repeats each frame or changes.
void linhasGlitch (juce::Graphics& g, juce::Random& aleatorio, int quantas, float alfa, float largura, float altura,
                   float alturaMaxima)
{
    for (int i = 0; i < quantas; ++i)
    {
        const float y = aleatorio.nextFloat() * altura;
        const float h = aleatorio.nextFloat() * alturaMaxima + 2.0f;
        g.setColour ((i % 2 == 0 ? ui::vermelho : ui::ciano).withAlpha (alfa));
        g.fillRect (0.0f, y, largura, h);
    }
}
} // namespace

// Both text paths are built once here, centred on the origin; cena_ only copies or transforms them
// per frame.
Abertura::Abertura (const Cena& c, const Chuva& ch, const std::vector<float>& env)
    : cena (c), chuva (ch), envelope (env),
      caminhoNome (centrado (textoEmPath ("QUIBADOR", ui::impact (136.0f), 0.0f, 0.0f))),
      caminhoSlogan (centrado (textoEmPath ("FAZ O Q", ui::impact (104.0f), 0.0f, 0.0f)))
{
}

void Abertura::comecar()
{
    // t counts from here; clearing quadro makes the next exit render a fresh frozen frame instead
    // of reusing one from an earlier run.
    inicio = cena.agora;
    quadro = {};
    setVisible (true);
}

float Abertura::voz (double t) const
{
    // Interpolation needs two samples; with fewer, the scene runs at a steady middle loudness.
    if (envelope.size() < 2)
        return 0.5f;
    // At 60 samples a second, t = 0.51 gives x = 30.6 and i = 30, and the result lies 60% of the
    // way from sample 30 to sample 31; i is clamped so i + 1 stays inside the vector.
    const double x = 60.0 * t;
    const int i = int (juce::jlimit (0.0, double (envelope.size() - 2), std::floor (x)));
    return envelope[size_t (i)] + float (x - i) * (envelope[size_t (i) + 1] - envelope[size_t (i)]);
}

juce::String Abertura::contador (double t)
{
    // Counts up from 4.6 to 5.4 s with easing: t = 5.0 gives suave(0.5) = 0.5 and "12300"; t = 4.7
    // gives about 0.043 and "01057". Padding to five digits keeps the width steady.
    const int c = juce::jlimit (0, 24600, int (double (suave ((t - 4.6) / 0.8)) * 24600.0));
    return juce::String (c).paddedLeft ('0', 5);
}

juce::String Abertura::linhaCredito (double t)
{
    const juce::String texto (CREDITO);
    // Types 30 characters a second from 0.7 s, so the 24-character credit is complete at 1.5 s; t
    // = 1.0 gives nine characters and "> QUIBADOR _". The space shown while the cursor is off
    // keeps the centred line from shifting.
    const int n = juce::jlimit (0, texto.length(), int ((t - 0.7) * 30.0));
    return "> " + texto.substring (0, n) + (std::fmod (t, 0.5) < 0.25 ? "_" : " ");
}

juce::String Abertura::digitos (double t, int quantos)
{
    // The strip changes 30 times a second; within one step each position k hashes to a fixed
    // digit, so repeated paints of the same frame agree.
    const auto j = uint32_t (int (30.0 * t));
    juce::String s;
    for (int k = 0; k < quantos; ++k)
        s << (Chuva::hash01 (j + 7919u * uint32_t (k)) > 0.5f ? "1" : "0");
    return s;
}

void Abertura::paint (juce::Graphics& g)
{
    const double t = cena.agora - inicio;
    // Once hidden, the component is no longer painted until comecar shows it again.
    if (t >= DURACAO)
    {
        setVisible (false);
        return;
    }
    if (t < SAIDA)
    {
        // Live scene; the backdrop is left out when the owner has already drawn it.
        cena_ (g, t, ! fundoPorFora);
        return;
    }

    const float W = float (getWidth()), H = float (getHeight());
    if (! quadro.isValid())
    {
        // The frozen frame is the scene at 6 s, whenever the intro was skipped.
        const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
        // Sized in physical pixels, at least 1×1, and drawn at the same scale so the frozen frame
        // is as sharp as the live one. It includes black and rain because cena_ runs with its
        // backdrop, which is why fundo returns false from SAIDA on.
        quadro = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt (W * s)), std::max (1, juce::roundToInt (H * s)), true);
        juce::Graphics gq (quadro);
        gq.addTransform (juce::AffineTransform::scale (s));
        cena_ (gq, SAIDA);
        // Kept so the strips can map the image back to logical units with scale 1 / escalaQuadro.
        escalaQuadro = s;
    }

    // The exit eases over one second of the remaining 1.1, so in the last 0.1 s every strip, the
    // flash and the lines are fully faded.
    const double u = juce::jlimit (0.0, 1.0, t - SAIDA);
    const float e = suave (u);
    // Fixed seed: every frame draws the same 36 numbers for the strips, so each strip keeps its
    // speed and delay, and the glitch lines drawn after them repeat too.
    juce::Random aleatorio { 13 };
    for (int i = 0; i < 18; ++i)
    {
        // A strip travels 0.6 to 1.4 component widths over the exit, and alternate strips move
        // left and right.
        float velocidade = aleatorio.nextFloat() * 0.8f + 0.6f;
        if (i % 2 == 0)
            velocidade = -velocidade;
        const float d = aleatorio.nextFloat() * 0.25f;
        // Each strip starts after its own delay d in eased time and still finishes at e = 1: e =
        // 0.5 with d = 0.2 gives k = 0.3 / 0.8 = 0.375.
        const float k = juce::jlimit (0.0f, 1.0f, (e - d) / (1.0f - d));
        juce::Graphics::ScopedSaveState estado (g);
        // The extra unit of height overlaps the neighbouring strip, so rounding leaves no empty
        // row between strips.
        g.reduceClipRegion (0, juce::roundToInt (float (i) * H / 18.0f), juce::roundToInt (W), juce::roundToInt (H / 18.0f + 1.0f));
        // Opacity and offset follow k², so strips linger before they speed away and fade.
        g.setOpacity (1.0f - k * k);
        g.drawImageTransformed (quadro, juce::AffineTransform::scale (1.0f / escalaQuadro).translated (velocidade * k * k * W, 0.0f));
    }

    // A white flash at 0.85 alpha fades over the first quarter second of the exit.
    const float q = suave ((t - SAIDA) * 4.0);
    g.setColour (juce::Colours::white.withAlpha ((1.0f - q) * 0.85f));
    g.fillRect (0.0f, 0.0f, W, H);
    linhasGlitch (g, aleatorio, 6, (1.0f - e) * 0.35f, W, H, 6.0f);
}

void Abertura::mouseDown (const juce::MouseEvent&)
{
    // Only before the exit; later clicks do nothing.
    if (cena.agora - inicio < SAIDA)
    {
        // Moving inicio back makes t equal SAIDA at once, so the next paint freezes the scene as
        // it stands at 6 s.
        inicio = cena.agora - SAIDA;
        if (aoPular)
            aoPular();
    }
}

bool Abertura::fundo (float& opacidadeChuva, float& flashChuva) const
{
    // Must mirror cena_'s backdrop: this opacity equals (0.55 + 0.6 v) × E(0.4, 2.0) there.
    // Changing one without the other makes the owner's backdrop differ from the component's.
    const double t = cena.agora - inicio;
    if (t >= SAIDA)
        return false;
    flashChuva = voz (t);
    opacidadeChuva = (0.55f + 0.6f * flashChuva) * suave ((t - 0.4) / (2.0 - 0.4));
    return true;
}

void Abertura::cena_ (juce::Graphics& g, double t, bool comFundo)
{
    const float W = float (getWidth()), H = float (getHeight());
    // Portrait when taller than wide. Landscape positions below are fixed units along a 600-wide
    // left side; portrait ones are centred on W.
    const bool empe = H > W;
    // E(a, b) eases from 0 at time a to 1 at time b: E(0.4, 2.0) at t = 1.2 is suave(0.5) = 0.5.
    const auto E = [t] (double a, double b) { return suave ((t - a) / (b - a)); };
    const float v = voz (t);
    const float agora = float (cena.agora);

    if (comFundo)
    {
        g.fillAll (juce::Colours::black);
        chuva.desenhar (g, (0.55f + 0.6f * v) * E (0.4, 2.0), cena.agora, v);
    }

    // Power-on: a line grows across the screen, then opens to full height while fading.
    if (t < 0.8)
    {
        // Width grows over 0 to 0.35 s and height from a 2-unit line to full over 0.3 to 0.7 s,
        // while the white fades as it opens.
        const float a = E (0.0, 0.35), b = E (0.3, 0.7);
        const float w = a * W, h = (H - 2.0f) * b + 2.0f;
        g.setColour (juce::Colours::white.withAlpha ((1.0f - b) * 0.9f));
        g.fillRect (0.5f * W - 0.5f * w, 0.5f * H - 0.5f * h, w, h);
    }

    // Typed credit line over a strip of flickering digits.
    if (t > 0.7 && t < 2.6)
    {
        const float y0 = (empe ? 0.44f : 0.47f) * H;
        const float f = 1.0f - E (2.2, 2.6);
        const auto linha = linhaCredito (t);
        g.setFont (ui::mono (empe ? 21.0f : 30.0f));
        // Red and cyan copies 3 units to either side under the green line make a split-colour
        // fringe; all three fade together over 2.2 to 2.6 s.
        const std::pair<juce::Colour, float> camadas[] = { { ui::vermelho.withAlpha (0.6f * f), -3.0f },
                                                           { ui::ciano.withAlpha (0.5f * f), 3.0f },
                                                           { ui::verde.withAlpha (f), 0.0f } };
        for (const auto& [cor, x] : camadas)
        {
            g.setColour (cor);
            g.drawText (linha, juce::Rectangle<float> (x, y0 - 25.0f, W, 50.0f), juce::Justification::centred, true);
        }
        g.setColour (ui::lima.withAlpha (0.6f * f));
        g.setFont (ui::mono (empe ? 11.0f : 15.0f));
        g.drawText (digitos (t, empe ? 40 : 64), juce::Rectangle<float> (0.0f, y0 + 15.0f, W, 22.0f), juce::Justification::centred, true);
    }

    // The red star.
    if (t > 2.1)
    {
        // s scales the star's alpha. In portrait it fades away at 3.5 to 3.9 s; in landscape it
        // dims to 0.4 at 5.4 to 5.6 s, as the slogan lands on nearly the same point.
        const float s = empe ? 1.0f - E (3.5, 3.9) : 1.0f - 0.6f * E (5.4, 5.6);
        if (s > 0.01f)
        {
            const juce::Point<float> centro = empe ? juce::Point<float> (0.5f * W, 250.0f) : juce::Point<float> (300.0f, 290.0f);
            // The radius grows in over 2.1 to 2.6 s and swells by up to 18% with loudness; the
            // inner radius is 0.42 of it.
            const float K = (empe ? 120.0f : 170.0f) * E (2.1, 2.6) * (1.0f + 0.18f * v);
            juce::Path estrela;
            estrela.addStar ({ 0.0f, 0.0f }, 5, 0.42f * K, K, 0.0f);
            const auto P = juce::AffineTransform::rotation (float (t - 2.1) * 0.6f).translated (centro);
            g.setColour (ui::vermelho.withAlpha (0.12f * s));
            // Three enlarged faint copies form a glow behind the star.
            for (const float escala : { 1.5f, 1.25f, 1.1f })
                g.fillPath (estrela, juce::AffineTransform::scale (escala).followedBy (P));
            g.setColour (ui::ciano.withAlpha (0.4f * s * v));
            g.fillPath (estrela, P.translated (8.0f * v, 0.0f));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFF4A5E).withMultipliedAlpha (s), centro.x, centro.y - K,
                                                     juce::Colour (0xFFA0001A).withMultipliedAlpha (s), centro.x, centro.y + K, false));
            g.fillPath (estrela, P);
        }
    }

    // The face arrives glitched with a flash and speaks with the clip.
    if (t > 3.5 && rosto.imagem.isValid())
    {
        // Fades in over 3.5 to 3.75 s while the zoom z settles from 1.25 to 1.
        const float a = E (3.5, 3.75);
        const float z = 1.25f - 0.25f * a;
        const float iw = float (rosto.imagem.getWidth()), ih = float (rosto.imagem.getHeight());
        juce::AffineTransform B;
        // Portrait fits the picture to the width and sits it at the bottom; landscape fits it to
        // the height against the right edge.
        if (empe)
        {
            const float k = W / iw;
            B = juce::AffineTransform::scale (k).translated (0.0f, H - ih * k);
        }
        else
        {
            const float k = H / ih;
            B = juce::AffineTransform::scale (k).translated (W - iw * k, 0.0f);
        }
        // Image point (232, 330), mapped to the screen, is the centre of the settling zoom, so
        // that point stays still while the zoom settles.
        float px = 232.0f, py = 330.0f;
        B.transformPoint (px, py);
        const auto T = B.followedBy (juce::AffineTransform::scale (z, z, px, py));
        // The larger of a decaying arrival glitch (1 at 3.5 s, 0 at 4.1 s) and loudness above
        // 0.75: v = 0.9 gives 0.45.
        const float glitch = std::max (v > 0.75f ? (v - 0.75f) * 3.0f : 0.0f, 1.0f - E (3.5, 4.1));
        {
            // Everything the face draws (ghosts, bands, lights) stays within its picture widened sideways,
            // so the fade-in layer is only that big, and once fully in there is no layer at all.
            juce::Graphics::ScopedSaveState estado (g);
            const auto area = rosto.imagem.getBounds().toFloat().transformedBy (T).expanded (100.0f, 0.0f);
            // An empty clip, with the face wholly outside the area, skips the drawing.
            if (g.reduceClipRegion (area.getSmallestIntegerContainer()))
            {
                const bool camada = a < 1.0f;
                if (camada)
                    g.beginTransparencyLayer (a);
                rosto.desenhar (g, T, agora, 6.0f * v, t > 5.15 && t < 5.42, glitch, 0.4f + 0.6f * v, 0.5f + 0.5f * v, H);
                if (camada)
                    g.endTransparencyLayer();
            }
        }
        // White flash from 0.8 alpha down to none over 3.5 to 3.7 s.
        g.setColour (juce::Colours::white.withAlpha ((1.0f - E (3.5, 3.7)) * 0.8f));
        g.fillRect (0.0f, 0.0f, W, H);
    }

    // Name uncovered from the left, counter running up, subtitle.
    if (t > 4.0)
    {
        const juce::Point<float> centroNome = empe ? juce::Point<float> (0.5f * W, 78.0f) : juce::Point<float> (300.0f, 600.0f);
        const float larguraNome = empe ? 370.0f : 430.0f;
        auto nome = caminhoNome;
        // Scaled to a fixed width; the max keeps a zero-width path from dividing by zero.
        const float k = larguraNome / std::max (1.0f, nome.getBounds().getWidth());
        nome.applyTransform (juce::AffineTransform::scale (k).translated (centroNome));
        const auto b = nome.getBounds();
        // m counts eighths, from 1 at 4.0 s to 8 from 4.63 s on. The clip starts 30 units left of
        // the name and, at m = 8, reaches 30 units past its right edge.
        const int m = std::min (int ((t - 4.0) / 0.09), 7) + 1;
        {
            juce::Graphics::ScopedSaveState estado (g);
            g.reduceClipRegion (juce::roundToInt (b.getX() - 30.0f), juce::roundToInt (b.getY() - 30.0f),
                                juce::roundToInt (float (m) * (b.getWidth() + 30.0f) * 0.125f + 30.0f),
                                juce::roundToInt (b.getHeight() + 60.0f));
            // The glitch argument is 1 for the first 0.08 s of every 0.7 s and 0 otherwise.
            nomeComGlitch (g, nome, agora, std::fmod (t, 0.7) < 0.08 ? 1.0f : 0.0f, 6.0f * v + 3.0f);
        }

        const juce::Point<float> centroContador = empe ? juce::Point<float> (0.5f * W, 158.0f) : juce::Point<float> (300.0f, 700.0f);
        // Rebuilt and re-centred each frame, because the digits, and so the width, change.
        auto numero = textoEmPath (contador (t), ui::impact (empe ? 48.0f : 64.0f), 0.0f, 0.0f);
        const auto c = numero.getBounds().getCentre();
        numero.applyTransform (juce::AffineTransform::translation (centroContador.x - c.x, centroContador.y - c.y));
        neon (g, numero, 0.8f + 0.4f * v);

        // The subtitle fades in over 5.0 to 5.4 s.
        g.setColour (ui::verde.withAlpha (E (5.0, 5.4)));
        g.setFont (ui::mono (empe ? 13.0f : 16.0f));
        g.drawText (juce::String::fromUTF8 (u8"MÁQUINA DE MÚSICA CIBERNÉTICA"),
                    empe ? juce::Rectangle<float> (0.0f, 184.0f, W, 22.0f) : juce::Rectangle<float> (0.0f, 742.0f, 600.0f, 22.0f),
                    juce::Justification::centred, true);
    }

    // The slogan slams in.
    if (t > 5.4)
    {
        const float a = E (5.4, 5.52);
        const juce::Point<float> centro = empe ? juce::Point<float> (0.5f * W, H - 130.0f) : juce::Point<float> (300.0f, 300.0f);
        const float escala = empe ? 0.95f : 1.2f;
        // Scale drops from 2.2 to 1 times escala within 0.12 s, tilted by -0.13 radians and
        // jittered by up to 4 and 3 units with loudness.
        const auto S = juce::AffineTransform::scale ((2.2f - 1.2f * a) * escala)
                           .rotated (-0.13f)
                           .translated (centro.x + 8.0f * (v - 0.5f), centro.y + 6.0f * (v - 0.5f));
        // Layers from back to front: black shadow, a cyan copy offset with loudness, two wide
        // faint red strokes as glow, then the red fill.
        g.setColour (juce::Colours::black.withAlpha (0.6f * a));
        g.fillPath (caminhoSlogan, S.translated (5.0f, 6.0f));
        g.setColour (ui::ciano.withAlpha (0.5f * a));
        g.fillPath (caminhoSlogan, S.translated (6.0f * v, 0.0f));
        g.setColour (ui::vermelho.withAlpha (0.18f * a));
        g.strokePath (caminhoSlogan, juce::PathStrokeType (16.0f), S);
        g.strokePath (caminhoSlogan, juce::PathStrokeType (9.0f), S);
        g.setColour (ui::vermelho.withAlpha (a));
        g.fillPath (caminhoSlogan, S);
        g.setColour (juce::Colours::white.withAlpha ((1.0f - E (5.4, 5.6)) * 0.7f));
        g.fillRect (0.0f, 0.0f, W, H);
    }

    // Loud syllables tear the picture.
    if (v > 0.7f)
    {
        // Seeded from 40 t: the pattern changes 40 times a second and repeats for repaints within
        // one step. Alpha is (v - 0.7) × 0.9, so 0.27 at v = 1.
        juce::Random aleatorio { juce::int64 (40.0 * t) };
        linhasGlitch (g, aleatorio, 5, (v - 0.7f) * 0.3f * 3.0f, W, H, 8.0f);
    }
}
