#pragma once

#include "Chuva.h"
#include "Rosto.h"

#include "Cena.h"

#include <functional>
#include <vector>

// The 7.1-second intro: power-on flash, typed credit line, rain, star, the face speaking the intro clip,
// the name, the counter up to 24600, the slogan; then the frozen frame shatters into strips and the
// component hides itself. Landscape in the editor, portrait for the offline renderer.
class Abertura : public juce::Component
{
public:
    static constexpr double DURACAO = 7.1;
    static constexpr double SAIDA = 6.0;

    Abertura (const Cena& cena, const Chuva& chuva, const std::vector<float>& envelope);

    // Starts the intro at the scene's current time.
    void comecar();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The scene at time t (seconds since the start) over the component's whole area; without its backdrop
    // (black, and the rain), where the owner has laid that down itself.
    void cena_ (juce::Graphics& g, double t, bool comFundo = true);

    // The backdrop of the frame `paint` draws now, for an owner that composes it itself: black, and the
    // rain with this opacity and flash. False where the frame has no such backdrop (the exit).
    bool fundo (float& opacidadeChuva, float& flashChuva) const;
    // Set by such an owner while the component paints: the backdrop is already there.
    bool fundoPorFora = false;

    // The clip's loudness at time t: interpolated from the envelope, 0.5 without one.
    float voz (double t) const;
    // The counter's text at time t ("00000" .. "24600").
    static juce::String contador (double t);
    // The credit line as typed at time t, with its cursor.
    static juce::String linhaCredito (double t);
    // The strip of 0 and 1 digits at time t.
    static juce::String digitos (double t, int quantos);

    static const char* const CREDITO;

    std::function<void()> aoPular;
    double inicio = -100.0;
    juce::Image quadro;
    float escalaQuadro = 1.0f;

private:
    const Cena& cena;
    const Chuva& chuva;
    const std::vector<float>& envelope;
    Rosto rosto;
    juce::Path caminhoNome, caminhoSlogan;
};
