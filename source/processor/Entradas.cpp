/*
 * Entry points for an outside driver that forward to a Quibador processor or editor. Each first
 * uses dynamic_cast, so a pointer of any other type makes the call do nothing. The last one
 * renders the intro scene offline into numbered image files.
 */
#include "Entradas.h"

#include "QuibadorProcessor.h"

#include "../editor/QuibadorEditor.h"
#include "../scenes/Abertura.h"

void quibadorAvancar (juce::AudioProcessorEditor* editor, double segundos)
{
    if (auto* e = dynamic_cast<QuibadorEditor*> (editor))
        e->avancar (segundos);
}

quibador::Step quibadorPasso (juce::AudioProcessor* processador, int indice)
{
    auto* p = dynamic_cast<QuibadorProcessor*> (processador);
    // A foreign processor or an out-of-range index returns a default-constructed Step.
    if (p == nullptr || indice < 0 || indice >= quibador::NUM_PASSOS)
        return {};
    return p->passos[indice].load();
}

int quibadorDecreto (juce::AudioProcessor* processador)
{
    auto* p = dynamic_cast<QuibadorProcessor*> (processador);
    return p != nullptr ? p->decretar() : 0;
}

void quibadorPuxar (juce::AudioProcessor* processador)
{
    if (auto* p = dynamic_cast<QuibadorProcessor*> (processador))
        p->puxarFaixa();
}

void quibadorClicarDecreto (juce::AudioProcessorEditor* editor)
{
    // The click handler is called only when one is set.
    if (auto* e = dynamic_cast<QuibadorEditor*> (editor))
        if (e->botaoDecreto().aoClicar)
            e->botaoDecreto().aoClicar();
}

void quibadorSemAbertura (juce::AudioProcessor* processador)
{
    if (auto* p = dynamic_cast<QuibadorProcessor*> (processador))
        p->semAbertura = true;
}

void quibadorAberturaEmPe (juce::AudioProcessor* processador, juce::File pasta, int f)
{
    auto* p = dynamic_cast<QuibadorProcessor*> (processador);
    if (p == nullptr || f <= 0)
        return;
    // With 30 frames per second, n = 213, and the loop writes frames 0..211 while the clock runs
    // to about 7.07 s.
    const int n = int (7.1 * double (f));
    if (n < 2)
        return;
    pasta.createDirectory();

    Cena cena;
    Chuva chuva (540, 960);
    Abertura abertura (cena, chuva, p->bocaAbertura);
    abertura.setBounds (0, 0, 540, 960);
    abertura.comecar();

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.93f);
    for (int i = 0; i <= n - 2; ++i)
    {
        // The clock advances before each snapshot, so frame 0 shows the scene at 1/f seconds.
        cena.agora += 1.0 / f;
        chuva.avancar (1.0f / float (f), 0.935f);
        const bool final = cena.agora >= 6.0;
        const auto arquivo = pasta.getChildFile (juce::String::formatted ("empe_%03d.", i) + (final ? "png" : "jpg"));
        // The file is deleted first because JUCE's FileOutputStream appends to a file that already
        // exists.
        arquivo.deleteFile();
        juce::FileOutputStream fluxo (arquivo, 16384);
        // A frame that cannot be written is skipped, but its time step has already been taken.
        if (! fluxo.openedOk())
            continue;
        // Scale 2.0 turns the 540 × 960 bounds into a 1080 × 1920 image.
        const auto imagem = abertura.createComponentSnapshot (abertura.getLocalBounds(), true, 2.0f);
        if (final)
            png.writeImageToStream (imagem, fluxo);
        else
            jpeg.writeImageToStream (imagem, fluxo);
    }
}
