#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The digital rain behind everything: columns of falling "0" and "1" with a bright head and a fading
// tail, in a near and a far layer. Not a component: its owner advances and draws it.
class Chuva
{
public:
    struct Coluna
    {
        float x = 0.0f;
        float y = 0.0f;
        float velocidade = 0.0f;
        int32_t comprimento = 0;
        int32_t semente = 0;
        float tamanho = 1.0f;
    };

    Chuva (int largura, int altura);

    // Moves every column by its speed x v x dt and respawns those that have left the area.
    void avancar (float dt, float v);

    // Draws all columns with opacity o at animation time tempo; `flash` (0..1) brightens everything.
    void desenhar (juce::Graphics& g, float o, double tempo, float flash) const;

    // One digit of a frame: a glyph already stretched to its cell in device pixels, its integer position
    // and its opacity as a colour's alpha (above 0).
    struct Digito
    {
        const juce::Image* glifo;
        int x, y, alfa;
    };
    // The digits `desenhar` draws through a context with `escala` device pixels per unit, in drawing order:
    // each drawn at its position with its opacity gives the same pixels. The editor composes its backdrop
    // from them without a renderer call per digit.
    void digitos (std::vector<Digito>& saida, float escala, float o, double tempo, float flash) const;

    float altura;
    std::vector<Coluna> colunas;
    juce::Image glifos[6]; // colours 0, 1, 2, each for "0" then "1"
    juce::Random aleatorio;

    // The step hash of a 32-bit value as a number in [0, 1), and as 0 or 1.
    static float hash01 (uint32_t x);
    static int bitHash (uint32_t x);

private:
    void sortear (Coluna& c, float y0Escala, float y0Desvio, float velocidadeBase);

    // The glyphs already stretched to their cell size in device pixels, at quarter-pixel offsets, so that
    // a frame is thousands of plain blits instead of thousands of resampled image draws. Rebuilt when the
    // device scale changes; it looks the same as drawing the glyphs stretched, to a quarter of a pixel.
    static constexpr int FASES = 4;
    struct Cache
    {
        float escala = 0.0f;
        std::vector<juce::Image> imagens; // [camada][glifo][fase y][fase x]
    };
    mutable Cache cache;
    const juce::Image& glifoNaTela (int camada, int glifo, int faseY, int faseX) const;
    void prepararCache (float escala) const;
    template <typename Desenho>
    void percorrer (float escala, float o, double tempo, float flash, Desenho&& desenho) const;
};
