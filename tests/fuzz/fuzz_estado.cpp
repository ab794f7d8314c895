// Saved states: any bytes handed to setStateInformation, as a host restoring a damaged or made-up project
// would. What the plug-in saves then must load back to the same values: parameters, melody and every
// attribute, and saving that again gives the same bytes.
#include "Comum.h"

#include "processor/QuibadorProcessor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quibador;

namespace
{
// Everything a saved state carries, as values.
struct Valores
{
    float parametros[NUM_PARAMS] {};
    Step passos[NUM_PASSOS] {};
    bool gravar = false, apresentado = false, saidaMidi = false, mao = false, segurar = false, propria = false;
    int32_t programa = 0, divisao = 0, graus[4] {};
    QuibadorProcessor::Groove groove;

    explicit Valores (QuibadorProcessor& p)
    {
        for (int i = 0; i < NUM_PARAMS; ++i)
            parametros[i] = p.valores[i]->load();
        p.copiarPassos (passos);
        gravar = p.gravar.load();
        apresentado = p.semAbertura.load();
        saidaMidi = p.saidaMidi();
        mao = p.maoEsquerda.load();
        segurar = p.segurarSoEnquanto.load();
        propria = p.propria.load();
        programa = p.getCurrentProgram();
        divisao = p.divisao.load();
        for (int i = 0; i < 4; ++i)
            graus[i] = p.grausProprios[i].load();
        groove = p.groove();
    }

    // The first difference from `o`, or nullptr.
    const char* diferenca (const Valores& o) const
    {
        for (int i = 0; i < NUM_PARAMS; ++i)
            if (std::memcmp (&parametros[i], &o.parametros[i], sizeof (float)) != 0)
                return PARAMS[i].id;
        for (int i = 0; i < NUM_PASSOS; ++i)
            if (! (passos[i] == o.passos[i]))
                return "seq";
        if (gravar != o.gravar)
            return "gravar";
        if (apresentado != o.apresentado)
            return "apresentado";
        if (saidaMidi != o.saidaMidi)
            return "saidaMidi";
        if (mao != o.mao)
            return "maoEsquerda";
        if (segurar != o.segurar)
            return "segurarSoEnquanto";
        if (propria != o.propria)
            return "propria";
        if (programa != o.programa)
            return "program";
        if (divisao != o.divisao)
            return "divisao";
        if (std::memcmp (graus, o.graus, sizeof (graus)) != 0)
            return "grausProprios";
        if (! (groove == o.groove))
            return "groove";
        return nullptr;
    }
};

// A saved state's XML text, for a message.
std::string texto (const juce::MemoryBlock& bloco)
{
    const auto* bytes = static_cast<const char*> (bloco.getData());
    return std::string (bytes + std::min<size_t> (8, bloco.getSize()), bytes + bloco.getSize());
}

struct Processadores
{
    QuibadorProcessor lido, relido;
    juce::MemoryBlock inicial; // a fresh processor's state: every input starts from it
    Processadores() { lido.getStateInformation (inicial); }
};
} // namespace

namespace
{
// The seeds: real states and program files as the plug-in saves them (the default, every factory program
// with its track pulled, and one with the left hand, one's own progression, a groove and MIDI out on).
void escreverSementes (const juce::File& raiz)
{
    const auto estados = raiz.getChildFile ("estado"), arquivos = raiz.getChildFile ("programas");
    estados.createDirectory();
    arquivos.createDirectory();
    for (int programa = 0; programa <= NUM_PROGRAMAS; ++programa)
    {
        QuibadorProcessor p;
        if (programa < NUM_PROGRAMAS)
        {
            p.setCurrentProgram (programa);
            p.puxarFaixa();
        }
        else
        {
            p.maoEsquerda = true;
            p.divisao = 55;
            p.definirGrauProprio (2, 4);
            p.definirGroove ({ 0.62f, true, 2 });
            p.definirSaidaMidi (true);
            p.gravar = false;
            p.semAbertura = true;
        }
        juce::MemoryBlock estado;
        p.getStateInformation (estado);
        const auto nome = "programa-" + juce::String (programa).paddedLeft ('0', 2);
        estados.getChildFile (nome).replaceWithData (estado.getData(), estado.getSize());
        arquivos.getChildFile (nome + ".xml").replaceWithText (programas::paraXml (p.programaAtual ("Semente " + juce::String (programa))));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    iniciarJuce();
    if (const auto* raiz = std::getenv ("QUIBADOR_FUZZ_SEMENTES"))
    {
        escreverSementes (juce::File (raiz));
        std::exit (0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* dados, size_t tamanho)
{
    static Processadores p;
    if (tamanho > (1u << 20))
        return -1;

    // From the same start every time, so that a crash reproduces from its input alone.
    p.lido.setStateInformation (p.inicial.getData(), int (p.inicial.getSize()));
    p.lido.semAbertura = false;
    p.lido.setStateInformation (dados, int (tamanho));
    const Valores antes (p.lido);
    for (const float v : antes.parametros)
        EXIGIR (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "a parameter out of 0..1: %g", double (v));
    EXIGIR (antes.programa >= 0 && antes.programa < NUM_PROGRAMAS, "program %d", antes.programa);
    EXIGIR (antes.divisao >= 0 && antes.divisao <= 127, "split %d", antes.divisao);

    juce::MemoryBlock salvo;
    p.lido.getStateInformation (salvo);
    EXIGIR (salvo.getSize() > 8, "nothing saved");

    // Loaded into a processor that starts elsewhere (the intro flag only ever turns on: start it off).
    p.relido.setStateInformation (p.inicial.getData(), int (p.inicial.getSize()));
    p.relido.semAbertura = false;
    p.relido.setCurrentProgram ((antes.programa + 1) % NUM_PROGRAMAS);
    p.relido.setStateInformation (salvo.getData(), int (salvo.getSize()));
    const Valores depois (p.relido);
    const auto* diferente = antes.diferenca (depois);
    if (diferente != nullptr)
        for (int i = 0; i < NUM_PARAMS; ++i)
            if (antes.parametros[i] != depois.parametros[i])
                std::fprintf (stderr, "%s: %.9g, then %.9g\n", PARAMS[i].id, double (antes.parametros[i]), double (depois.parametros[i]));
    EXIGIR (diferente == nullptr, "the saved state loads back with a different %s\n%s", diferente,
            texto (salvo).c_str());

    juce::MemoryBlock deNovo;
    p.relido.getStateInformation (deNovo);
    EXIGIR (deNovo == salvo, "saved again, the state differs:\n%s\n---\n%s", texto (salvo).c_str(),
            texto (deNovo).c_str());
    return 0;
}
