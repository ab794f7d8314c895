// The player's program files: any bytes as such a file, read as the plug-in and the render tool read one.
// A file that reads well must write back to a text that reads to the same program, and that text again
// to the same text; its name must make a safe file name.
#include "Comum.h"

#include "processor/ProgramasDoUsuario.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    iniciarJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* dados, size_t tamanho)
{
    // One file per process, rewritten for every input (in memory where there is such a folder).
    static const juce::File arquivo = [] {
        const juce::File shm ("/dev/shm");
        const auto pasta = shm.isDirectory() && shm.hasWriteAccess() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
        return pasta.getChildFile ("quibador-fuzz-programa-" + juce::String (int (::getpid())) + ".xml");
    }();
    {
        // (juce::File::replaceWithData deletes the file for no bytes.)
        auto* f = std::fopen (arquivo.getFullPathName().toRawUTF8(), "wb");
        const bool escrito = f != nullptr && std::fwrite (dados, 1, tamanho, f) == tamanho;
        if (f == nullptr || std::fclose (f) != 0 || ! escrito)
            return 0;
    }

    programas::Programa lido;
    const auto problema = programas::ler (arquivo, lido);
    EXIGIR (problema != programas::Problema::naoEncontrado && problema != programas::Problema::ePasta, "problem %s",
            programas::describe (problema));
    if (problema != programas::Problema::nenhum)
        return 0;

    for (const float v : lido.som)
        EXIGIR (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "a sound value %g", double (v));
    EXIGIR (lido.swing >= 0.5f && lido.swing <= 0.75f, "swing %g", double (lido.swing));
    for (const auto g : lido.grausProprios)
        EXIGIR (g >= 0 && g <= 6, "degree %d", g);

    const auto texto = programas::paraXml (lido);
    programas::Programa relido;
    const auto deNovo = programas::deXml (texto, relido);
    EXIGIR (deNovo == programas::Problema::nenhum, "written back, it reads as %s:\n%s", programas::describe (deNovo),
            texto.toRawUTF8());
    EXIGIR (relido == lido, "written back, it reads as another program:\n%s", texto.toRawUTF8());
    EXIGIR (programas::paraXml (relido) == texto, "written twice, the texts differ:\n%s", texto.toRawUTF8());

    const auto nome = programas::nomeDeArquivo (lido.nome);
    EXIGIR (! nome.containsAnyOf ("/\\") && ! nome.startsWithChar ('.') && nome.length() <= 60, "file name '%s'",
            nome.toRawUTF8());
    return 0;
}
