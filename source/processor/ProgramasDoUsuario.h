#pragma once

#include "Parametros.h"
#include "Programas.h"

#include "../theory/Melodia.h"

#include <juce_core/juce_core.h>

#include <vector>

// The player's own programs: one small, versioned XML file each in a folder shared by every format and the
// render tool ($XDG_DATA_HOME/quibador-24600/programas, ~/.local/share/... when unset). A file holds what a
// program and a pull set together: the fifteen sound values, the six track selectors, the melody, the groove
// and one's own progression (a file without the last two plays straight, on the factory progression).
// Message thread or any other thread but the audio thread (files, allocation).
namespace programas
{
struct Programa
{
    juce::String nome;
    float som[quibador::NUM_SOM] {};
    float faixa[quibador::NUM_FAIXA] {}; // raw values, in PARAMETROS_FAIXA order
    quibador::Step passos[quibador::NUM_PASSOS] {};
    float swing = 0.5f; // 0.5..0.75
    bool swingEmColcheias = false;
    int32_t sentir = 0;
    bool propria = false; // one's own progression, its four degrees 0..6
    int32_t grausProprios[4] { 0, 5, 2, 6 };

    bool operator== (const Programa& outro) const;
};

// What went wrong with a file or the folder; each has a line for the terminal and one for the tools.
enum class Problema
{
    nenhum,
    naoEncontrado,    // no such file
    ePasta,           // a folder where the file should be
    ilegivel,         // no permission, or the read failed
    vazio,            // zero bytes
    grandeDemais,     // larger than any program file could be
    naoEXml,          // not XML at all, or cut short
    estranho,         // XML, but not one of our programs
    versaoNova,       // written by a newer version
    danificado,       // one of ours with a missing or impossible value
    pastaInacessivel, // the folder cannot be made or written to
    jaExiste,         // another program already has that name
    naoGravado,       // the write failed (disk full, ...)
    nomeVazio         // a name with nothing usable in it
};

// Upper case Portuguese, for the terminal ("ARQUIVO VAZIO"); and plain English, for the tools.
juce::String descrever (Problema problema);
const char* describe (Problema problema);

constexpr int VERSAO = 1;
constexpr int64_t TAMANHO_MAXIMO = 64 * 1024; // a real file is under 2 KB
extern const char* const EXTENSAO;            // ".xml"

// The folder, from the environment (not created).
juce::File pasta();

// A name made safe as a file name inside the folder: no path separators, control or shell-special
// characters, no leading dot, at most 60 characters; empty when nothing is left.
juce::String nomeDeArquivo (const juce::String& nome);

// The file's text and its reading.
juce::String paraXml (const Programa& programa);
Problema deXml (const juce::String& texto, Programa& programa);

// Reads a program file (anywhere); on a problem `programa` is left as it was.
Problema ler (const juce::File& arquivo, Programa& programa);
// Writes a program file (anywhere) atomically: a temporary file next to it, renamed over it.
Problema escrever (const Programa& programa, const juce::File& destino);

struct Item
{
    juce::File arquivo;
    Programa programa;
};

// The folder's programs that read well, by name (case-insensitive); files that do not read are left out
// and counted in `ignorados`. A missing folder lists nothing.
std::vector<Item> listar (int* ignorados = nullptr, const juce::File& onde = pasta());

// Saves a program into the folder under its name (creating the folder); a program of the same name is
// replaced. The file written goes to `gravado`.
Problema salvar (const Programa& programa, juce::File* gravado = nullptr, const juce::File& onde = pasta());
// Gives a program of the folder a new name (its file follows); another program of that name is left alone.
Problema renomear (const juce::File& arquivo, const juce::String& novoNome, juce::File* novo = nullptr);
Problema apagar (const juce::File& arquivo);
// A program file from anywhere into the folder, under its own name (" 2", " 3"... added when taken).
Problema importar (const juce::File& origem, juce::File* gravado = nullptr, const juce::File& onde = pasta());
// A program of the folder copied out to `destino`.
Problema exportar (const juce::File& arquivo, const juce::File& destino);
} // namespace programas
