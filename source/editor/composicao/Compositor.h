#pragma once

#include "RenderizadorDaJanela.h"

#include "../../scenes/Abertura.h"
#include "../../scenes/Chuva.h"
#include "../../scenes/Crt.h"
#include "../../scenes/Mistura.h"
#include "../../scenes/Tv.h"

#include <functional>
#include <vector>

// Composes the editor's frame in one image: the background, the rain and the panels laid with the software
// renderer's own pixel arithmetic (`mistura`), then the children in their order, the overlay included.
//
// What it keeps, made for the device's pixel scale: the background's colour on each row, the panels' layer
// and its flat runs, the frame, and a picture of each steady child (`guardar`), laid down on whole pixels.
// When it redraws: the layers for a new pixel scale or editor size; a child's picture when the fingerprint
// of the child's paint (`Impressao`) differs from the one it was drawn from, so that nothing stale stays on
// screen whatever the child reads; the frame on every paint, only over the area being repainted, in bands
// of rows that stay in the cache.
// Where it draws: right into the window's pixels where the window's renderer says where it draws
// (`RenderizadorDaJanela`) and the editor's units fall on them; elsewhere into an image of its own, copied
// to the context once.
// Switched off (`compor (false)`), the framework paints the children over the composed background as usual
// (the same picture; for comparison).
class Compositor
{
public:
    // The editor whose children it composes, the scenes it treats apart (the overlay, the intro's backdrop,
    // the television's opaque screen, the rain), and what draws the panels in design units (from y 280 down).
    Compositor (juce::Component& editor, Crt& crt, Abertura& abertura, Tv& tv, Chuva& chuva,
                std::function<void (juce::Graphics&)> pintarPaineis);
    ~Compositor();

    // Paints the frame into the editor's context; `agora` and `flashChuva` move the rain.
    void pintar (juce::Graphics& g, double agora, float flashChuva);

    // Keeps a steady child as a picture.
    void guardar (juce::Component& filho);
    // Gives each placed child (with its place on the design canvas) its painter; again whenever children
    // are placed or resized.
    using Disposicao = std::vector<std::pair<juce::Component*, juce::Rectangle<int>>>;
    void definirPintura (const Disposicao& disposicao);

    void compor (bool sim);
    bool compondo() const { return ligado; }

    // Makes the layers for a physical pixel scale.
    void desenharPaineis (float escalaPixel);
    float escalaPaineis() const { return escalaCamada; }
    // How many frames were composed right into a window's pixels.
    int quadrosCompostosNaJanela() const { return quadrosNaJanela; }

    // Rows of a band: the frame is composed band by band so that each band stays in the cache.
    static constexpr int ALTURA_DA_FAIXA = 32;

private:
    struct Pintor;

    // Device pixels per design unit in the frame being painted.
    float escalaNaTela() const;
    bool comporNaJanela (juce::Graphics& g);
    void comporFundo (juce::Rectangle<int> area, double agora, float flashChuva);
    void comporFilhos (juce::Rectangle<int> areaNoQuadro, double agora);
    static void pintarFilho (juce::Graphics& g, juce::Component& filho);
    // Lays the intro's backdrop (black and its rain) into `areaNoQuadro` of the frame, where that gives
    // the pixels the intro would draw; false where it does not (the intro then draws it itself).
    bool comporFundoDaAbertura (juce::Rectangle<int> areaNoQuadro, double agora);
    // Brings a kept child's picture up to date for the frame's pixel scale.
    void atualizarRetrato (Pintor& pintor);

    juce::Component& editor;
    Crt& crt;
    Abertura& abertura;
    Tv& tv;
    Chuva& chuva;
    std::function<void (juce::Graphics&)> pintarPaineis;

    // Windows paint through renderers that say where they draw while an editor is open.
    juce::SharedResourcePointer<AparenciaDaJanela> aparencia;

    bool ligado = true;
    std::vector<juce::Component*> guardados;
    std::vector<juce::PixelARGB> corDoFundo; // the background gradient's colour on each row of device pixels
    juce::Image camadaPaineis;               // from the shadow band (canvas y 280) down: nothing is drawn above it
    mistura::Trechos trechosDosPaineis;      // its flat runs
    int topoPaineis = 0;                     // its first row, in device pixels
    juce::Image camadaQuadro;                // background, rain and panels composed for the frame being painted (opaque)
    juce::Image quadroOpaco;                 // the same pixels seen as RGB, so that drawing it is a copy
    juce::Image alvoDoQuadro;                // where the frame being painted is composed: that image or the window's pixels
    float escalaCamada = 0.0f;
    juce::Rectangle<int> tamanhoCamada;
    int quadrosNaJanela = 0;
    std::vector<Chuva::Digito> digitosDaChuva;
    std::vector<std::vector<size_t>> digitosPorFaixa; // which of them fall on each band of rows
    std::vector<juce::PixelARGB> pretos;              // one black per row

    JUCE_DECLARE_NON_COPYABLE (Compositor)
};
