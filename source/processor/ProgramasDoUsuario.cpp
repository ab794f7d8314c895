/*
 * Keeps the user's programs as XML files in a per-user folder: it reads, writes, lists, renames,
 * deletes, imports and exports them. paraXml writes a Programa as a root element with a version
 * and a name, a SOM element with the fifteen sound values, and a FAIXA element with the six
 * selector values, the steps, the groove and one's own progression. deXml checks every value and
 * fills the caller's Programa only when all of them pass, returning a Problema otherwise. ler
 * guards the file itself before calling deXml, and escrever writes through gravarArquivo. The
 * other operations combine these with nomeDeArquivo, which turns a program name into its file
 * name.
 */
#include "ProgramasDoUsuario.h"
#include "Utf8.h"

#include "../midi/ArquivoMidi.h"
#include "../theory/Cifra.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sys/stat.h>

namespace programas
{
const char* const EXTENSAO = ".xml";

namespace
{
// deXml checks that the root element has this tag.
constexpr const char* RAIZ = "QUIBADOR_PROGRAMA";

juce::String utf8 (const char* texto) { return juce::String::fromUTF8 (texto); }

// Floats as the shortest text that reads back to the same bits, whatever the process's locale.
juce::String textoDe (float valor)
{
    char texto[32];
    // 32 characters are enough for the longest float that to_chars writes, and no terminator is
    // written, so the length comes from r.ptr.
    const auto r = std::to_chars (texto, texto + sizeof (texto), valor);
    return juce::String (texto, size_t (r.ptr - texto));
}

bool lerFloat (const juce::String& texto, float& valor)
{
    const auto t = texto.trim().toStdString();
    float v = 0.0f;
    const auto r = std::from_chars (t.data(), t.data() + t.size(), v);
    // The whole trimmed text must be one finite number in 0..1. For example, "0.5 " passes, while
    // "0.5x" (left over text), "1.5" and "nan" fail; empty text fails because from_chars finds
    // nothing to read.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || ! std::isfinite (v) || v < 0.0f || v > 1.0f)
        return false;
    valor = v;
    return true;
}

bool lerInteiro (const juce::String& texto, int minimo, int maximo, int& valor)
{
    const auto t = texto.trim().toStdString();
    int v = 0;
    const auto r = std::from_chars (t.data(), t.data() + t.size(), v);
    // For example, "2" with the range 0..1 fails, as does "1.0", because the ".0" is left unread.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || t.empty() || v < minimo || v > maximo)
        return false;
    valor = v;
    return true;
}

juce::String textoDosPassos (const quibador::Step (&passos)[quibador::NUM_PASSOS])
{
    juce::String seq;
    for (const auto& p : passos)
        seq << int (p.ativo) << "," << int (p.grau) << "," << int (p.oitava) << "," << int (p.liga) << ";";
    return seq;
}

bool lerPassos (const juce::String& seq, quibador::Step (&passos)[quibador::NUM_PASSOS])
{
    juce::StringArray grupos;
    grupos.addTokens (seq.trim(), ";", "");
    // The trailing semicolon that textoDosPassos writes can leave one empty group at the end,
    // which is dropped; any other count of groups is damage.
    if (grupos.size() == quibador::NUM_PASSOS + 1 && grupos[quibador::NUM_PASSOS].trim().isEmpty())
        grupos.remove (quibador::NUM_PASSOS);
    if (grupos.size() != quibador::NUM_PASSOS)
        return false;
    for (int i = 0; i < quibador::NUM_PASSOS; ++i)
    {
        juce::StringArray partes;
        partes.addTokens (grupos[i], ",", "");
        int ativo = 0, grau = 0, oitava = 0, liga = 0;
        // grau and oitava are accepted in the whole int8_t range, so the casts below cannot wrap.
        if (partes.size() != 4 || ! lerInteiro (partes[0], 0, 1, ativo) || ! lerInteiro (partes[1], -128, 127, grau)
            || ! lerInteiro (partes[2], -128, 127, oitava) || ! lerInteiro (partes[3], 0, 1, liga))
            return false;
        passos[i] = { uint8_t (ativo), int8_t (grau), int8_t (oitava), uint8_t (liga) };
    }
    return true;
}

// Elements nested deeper than a program file ever is would only feed the recursive reader's stack; and a
// processing instruction anywhere but first (the XML declaration) is never ours: the framework's reader
// loops forever on one followed by text inside an element.
bool aninhamentoRazoavel (const juce::String& texto)
{
    int profundidade = 0;
    bool primeira = true;
    for (auto c = texto.getCharPointer(); ! c.isEmpty(); ++c)
    {
        if (*c != '<')
            continue;
        // At the last character this reads the string's terminator, which is neither '?' nor '/'
        // and so counts as an opening.
        const auto seguinte = *(c + 1);
        if (seguinte == '?' && ! primeira)
            return false;
        primeira = false;
        // Closing tags lower the depth, and declarations and comments leave it alone. A
        // self-closing element counts as an opening that nothing subtracts, so the limit of 8 caps
        // open tags minus closing tags.
        if (seguinte == '/')
            --profundidade;
        else if (seguinte != '?' && seguinte != '!' && ++profundidade > 8)
            return false;
    }
    return true;
}

// The folder exists (made if needed) and can be written to.
bool prepararPasta (const juce::File& onde)
{
    // A file standing where the folder should be means the folder cannot be made.
    if (onde.existsAsFile())
        return false;
    if (! onde.isDirectory() && ! onde.createDirectory())
        return false;
    // Checked again after createDirectory, so a folder made but not writable still fails.
    return onde.isDirectory() && onde.hasWriteAccess();
}

juce::File arquivoPara (const juce::File& onde, const juce::String& nome)
{
    // Two names that clean to the same text share one file, such as "Neon Planalto" and "Neon:
    // Planalto".
    return onde.getChildFile (nomeDeArquivo (nome) + EXTENSAO);
}
} // namespace

bool Programa::operator== (const Programa& outro) const
{
    // Unlike Instantaneo, the floats are compared with ==, not bit for bit.
    return nome == outro.nome && std::equal (std::begin (som), std::end (som), std::begin (outro.som))
           && std::equal (std::begin (faixa), std::end (faixa), std::begin (outro.faixa))
           && std::equal (std::begin (passos), std::end (passos), std::begin (outro.passos), [] (const auto& a, const auto& b) {
                  return a.ativo == b.ativo && a.grau == b.grau && a.oitava == b.oitava && a.liga == b.liga;
              })
           && swing == outro.swing && swingEmColcheias == outro.swingEmColcheias && sentir == outro.sentir && propria == outro.propria && std::equal (std::begin (grausProprios), std::end (grausProprios), std::begin (outro.grausProprios));
}

juce::String descrever (Problema problema)
{
    switch (problema)
    {
        case Problema::nenhum: return {};
        case Problema::naoEncontrado: return utf8 (u8"ARQUIVO NÃO ENCONTRADO");
        case Problema::ePasta: return utf8 (u8"É UMA PASTA, NÃO UM ARQUIVO");
        case Problema::ilegivel: return utf8 (u8"ARQUIVO ILEGÍVEL (SEM PERMISSÃO?)");
        case Problema::vazio: return "ARQUIVO VAZIO";
        case Problema::grandeDemais: return "ARQUIVO GRANDE DEMAIS";
        case Problema::naoEXml: return utf8 (u8"NÃO É XML OU ESTÁ CORTADO");
        case Problema::estranho: return utf8 (u8"NÃO É UM PROGRAMA DO QUIBADOR");
        case Problema::versaoNova: return utf8 (u8"FEITO POR UMA VERSÃO MAIS NOVA");
        case Problema::danificado: return "PROGRAMA DANIFICADO";
        // The one message that carries data: the folder's full path.
        case Problema::pastaInacessivel: return utf8 (u8"PASTA DE PROGRAMAS SEM ACESSO: ") + pasta().getFullPathName();
        case Problema::jaExiste: return utf8 (u8"JÁ EXISTE UM PROGRAMA COM ESSE NOME");
        case Problema::naoGravado: return utf8 (u8"NÃO FOI GRAVADO (DISCO CHEIO?)");
        case Problema::nomeVazio: return "NOME VAZIO";
    }
    return {};
}

const char* describe (Problema problema)
{
    switch (problema)
    {
        // The same cases in plain English, as C strings that need no conversion.
        case Problema::nenhum: return "";
        case Problema::naoEncontrado: return "no such file";
        case Problema::ePasta: return "it is a folder";
        case Problema::ilegivel: return "it cannot be read";
        case Problema::vazio: return "the file is empty";
        case Problema::grandeDemais: return "the file is too large to be a program";
        case Problema::naoEXml: return "not XML, or cut short";
        case Problema::estranho: return "not a Quibador 24600 program";
        case Problema::versaoNova: return "written by a newer version";
        case Problema::danificado: return "a damaged program (a value is missing or out of range)";
        case Problema::pastaInacessivel: return "the programs folder cannot be written to";
        case Problema::jaExiste: return "a program of that name exists";
        case Problema::naoGravado: return "it could not be written";
        case Problema::nomeVazio: return "an empty name";
    }
    return "";
}

juce::File pasta()
{
    // XDG: a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv ("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; a relative value, or none, falls back to
    // .local/share under the home folder.
    const auto base = xdg != nullptr && xdg[0] == '/'
                          ? juce::File (juce::String::fromUTF8 (xdg))
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("quibador-24600").getChildFile ("programas");
}

juce::String nomeDeArquivo (const juce::String& nome)
{
    juce::String limpo;
    bool espaco = false;
    for (auto c = nome.getCharPointer(); ! c.isEmpty(); ++c)
    {
        const juce::juce_wchar ch = *c;
        // Control characters, DEL and shell or path punctuation are dropped; letters outside
        // ASCII, such as "ã", are kept.
        const bool proibido = ch < 0x20 || ch == 0x7f || juce::String ("/\\:*?\"<>|'`$&;!#%{}[]~^").containsChar (ch);
        if (proibido || juce::CharacterFunctions::isWhitespace (ch))
        {
            // Each run of dropped characters or whitespace becomes at most one underscore, and
            // only once something has been kept, so leading runs vanish. Example: "  Neon:
            // Planalto! " gives "Neon_Planalto".
            espaco = limpo.isNotEmpty();
            continue;
        }
        if (espaco)
            limpo << '_';
        espaco = false;
        limpo << juce::String::charToString (ch);
    }
    // Leading dots, dashes and underscores go, so no name makes a hidden file; the cut to 60
    // characters comes after this trim.
    limpo = limpo.trimCharactersAtStart (".-_").trimCharactersAtEnd ("._");
    return limpo.substring (0, 60);
}

juce::String paraXml (const Programa& programa)
{
    juce::XmlElement raiz (RAIZ);
    raiz.setAttribute ("versao", VERSAO);
    raiz.setAttribute ("nome", programa.nome);
    auto* som = raiz.createNewChildElement ("SOM");
    for (int i = 0; i < quibador::NUM_SOM; ++i)
        som->setAttribute (quibador::PARAMS[i].id, textoDe (programa.som[i]));
    auto* faixa = raiz.createNewChildElement ("FAIXA");
    for (int i = 0; i < quibador::NUM_FAIXA; ++i)
        faixa->setAttribute (quibador::PARAMS[quibador::PARAMETROS_FAIXA[i]].id, textoDe (programa.faixa[i]));
    // The six track values are written as floats, like the sound values, and read back by
    // lerFloat.
    faixa->setAttribute ("seq", textoDosPassos (programa.passos));
    // The groove and one's own progression, as the saved state writes them.
    faixa->setAttribute ("swing", textoDe (programa.swing));
    // The grid is stored as a count, 8 or 16, which deXml reads back as swingEmColcheias.
    faixa->setAttribute ("gradeSwing", programa.swingEmColcheias ? 8 : 16);
    faixa->setAttribute ("sentir", programa.sentir);
    faixa->setAttribute ("propria", programa.propria ? 1 : 0);
    juce::String graus;
    for (int i = 0; i < 4; ++i)
        graus << (i > 0 ? "," : "") << int (programa.grausProprios[i] + 1);
    faixa->setAttribute ("grausProprios", graus);
    return raiz.toString();
}

Problema deXml (const juce::String& texto, Programa& programa)
{
    if (texto.trim().isEmpty())
        return Problema::vazio;
    // Both checks run on the raw text before the framework's parser sees it.
    if (! aninhamentoRazoavel (texto) || ! quibador::soEntidadesDoXml (texto.toRawUTF8(), texto.getNumBytesAsUTF8()))
        return Problema::estranho;
    juce::XmlDocument documento (texto);
    const auto raiz = documento.getDocumentElement();
    if (raiz == nullptr)
        return Problema::naoEXml;
    if (! raiz->hasTagName (RAIZ))
        return Problema::estranho;
    int versao = 0;
    // A missing or non-numeric version counts as damage, not as version 1.
    if (! lerInteiro (raiz->getStringAttribute ("versao"), 1, 1 << 30, versao))
        return Problema::danificado;
    // Older versions pass, and the attributes they lack take the defaults below.
    if (versao > VERSAO)
        return Problema::versaoNova;

    // Everything is read into lido, so programa is untouched on every failure.
    Programa lido;
    lido.nome = raiz->getStringAttribute ("nome").trim();
    const auto* som = raiz->getChildByName ("SOM");
    const auto* faixa = raiz->getChildByName ("FAIXA");
    if (lido.nome.isEmpty() || som == nullptr || faixa == nullptr)
        return Problema::danificado;
    for (int i = 0; i < quibador::NUM_SOM; ++i)
        if (! lerFloat (som->getStringAttribute (quibador::PARAMS[i].id), lido.som[i]))
            return Problema::danificado;
    for (int i = 0; i < quibador::NUM_FAIXA; ++i)
        if (! lerFloat (faixa->getStringAttribute (quibador::PARAMS[quibador::PARAMETROS_FAIXA[i]].id), lido.faixa[i]))
            return Problema::danificado;
    if (! lerPassos (faixa->getStringAttribute ("seq"), lido.passos))
        return Problema::danificado;
    // Files made before the groove and one's own progression play straight, on the factory progression;
    // a value that is there must be a good one.
    if (faixa->hasAttribute ("swing") && ! (lerFloat (faixa->getStringAttribute ("swing"), lido.swing) && lido.swing >= 0.5f && lido.swing <= 0.75f))
        return Problema::danificado;
    int numero = 16;
    // Of the range 8..16 only the two ends are valid: "12" is rejected.
    if (faixa->hasAttribute ("gradeSwing") && ! (lerInteiro (faixa->getStringAttribute ("gradeSwing"), 8, 16, numero) && (numero == 8 || numero == 16)))
        return Problema::danificado;
    lido.swingEmColcheias = numero == 8;
    int sentir = 0;
    if (faixa->hasAttribute ("sentir") && ! lerInteiro (faixa->getStringAttribute ("sentir"), 0, quibador::NUM_SENTIR - 1, sentir))
        return Problema::danificado;
    lido.sentir = sentir;
    int propria = 0;
    if (faixa->hasAttribute ("propria") && ! lerInteiro (faixa->getStringAttribute ("propria"), 0, 1, propria))
        return Problema::danificado;
    lido.propria = propria == 1;
    if (faixa->hasAttribute ("grausProprios") && ! quibador::lerGraus (faixa->getStringAttribute ("grausProprios").toRawUTF8(), lido.grausProprios))
        return Problema::danificado;
    programa = lido;
    return Problema::nenhum;
}

Problema ler (const juce::File& arquivo, Programa& programa)
{
    if (arquivo.isDirectory())
        return Problema::ePasta;
    if (! arquivo.existsAsFile())
        return Problema::naoEncontrado;
    // A pipe or a device would block or never end: only regular files are read.
    struct stat info = {};
    // stat follows a link to its target, so a link to a regular file is read.
    if (::stat (arquivo.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return Problema::ilegivel;
    // Checked before opening, so an oversized file is never read.
    if (arquivo.getSize() > TAMANHO_MAXIMO)
        return Problema::grandeDemais;
    juce::FileInputStream entrada (arquivo);
    if (! entrada.openedOk())
        return Problema::ilegivel;
    juce::MemoryBlock bytes;
    // One byte more than allowed tells a file that grew meanwhile.
    entrada.readIntoMemoryBlock (bytes, TAMANHO_MAXIMO + 1);
    if (entrada.getStatus().failed())
        return Problema::ilegivel;
    if (bytes.getSize() == 0)
        return Problema::vazio;
    // Checked again because the file may have grown between getSize and the read, which is allowed
    // one extra byte to show it.
    if (int64_t (bytes.getSize()) > TAMANHO_MAXIMO)
        return Problema::grandeDemais;
    const auto* texto = static_cast<const char*> (bytes.getData());
    // A NUL byte anywhere is rejected, since the text is then handed on with an explicit length.
    if (! quibador::utf8Valido (texto, bytes.getSize()) || ! quibador::soEntidadesDoXml (texto, bytes.getSize())
        || std::find (texto, texto + bytes.getSize(), '\0') != texto + bytes.getSize())
        return Problema::naoEXml;
    // The length is passed because the memory block has no terminator.
    return deXml (juce::String::fromUTF8 (texto, int (bytes.getSize())), programa);
}

Problema escrever (const Programa& programa, const juce::File& destino)
{
    if (destino.isDirectory())
        return Problema::ePasta;
    const auto texto = paraXml (programa).toStdString();
    std::string erro;
    if (! quibador::gravarArquivo (std::vector<uint8_t> (texto.begin(), texto.end()), destino.getFullPathName().toStdString(), erro))
        return destino.getParentDirectory().hasWriteAccess() ? Problema::naoGravado : Problema::pastaInacessivel;
    return Problema::nenhum;
}

std::vector<Item> listar (int* ignorados, const juce::File& onde)
{
    std::vector<Item> itens;
    int ruins = 0;
    if (onde.isDirectory())
    {
        for (const auto& f : onde.findChildFiles (juce::File::findFiles, false, juce::String ("*") + EXTENSAO))
        {
            Item item { f, {} };
            // Files that fail to read are left out of the list and only counted in ignorados.
            if (ler (f, item.programa) == Problema::nenhum)
                itens.push_back (std::move (item));
            else
                ++ruins;
        }
    }
    // Natural order puts "Prog 2" before "Prog 10"; equal names are ordered by file name, so the
    // order is always the same.
    std::sort (itens.begin(), itens.end(), [] (const Item& a, const Item& b) {
        const int c = a.programa.nome.compareNatural (b.programa.nome);
        return c != 0 ? c < 0 : a.arquivo.getFileName() < b.arquivo.getFileName();
    });
    if (ignorados != nullptr)
        *ignorados = ruins;
    return itens;
}

Problema salvar (const Programa& programa, juce::File* gravado, const juce::File& onde)
{
    if (nomeDeArquivo (programa.nome).isEmpty())
        return Problema::nomeVazio;
    if (! prepararPasta (onde))
        return Problema::pastaInacessivel;
    // Unlike renomear and importar, salvar does not check for an existing file of that name.
    const auto destino = arquivoPara (onde, programa.nome);
    auto copia = programa;
    copia.nome = programa.nome.trim();
    const auto problema = escrever (copia, destino);
    if (problema == Problema::nenhum && gravado != nullptr)
        *gravado = destino;
    return problema;
}

Problema renomear (const juce::File& arquivo, const juce::String& novoNome, juce::File* novo)
{
    Programa programa;
    // The file is read first, so a damaged program cannot be renamed.
    if (const auto p = ler (arquivo, programa); p != Problema::nenhum)
        return p;
    if (nomeDeArquivo (novoNome).isEmpty())
        return Problema::nomeVazio;
    const auto onde = arquivo.getParentDirectory();
    const auto destino = arquivoPara (onde, novoNome);
    // Keeping the same file is allowed, such as when the new name cleans to the old file name.
    if (destino != arquivo && destino.exists())
        return Problema::jaExiste;
    programa.nome = novoNome.trim();
    // The new file is written before the old one is deleted, so a failed write loses nothing.
    if (const auto p = escrever (programa, destino); p != Problema::nenhum)
        return p;
    if (destino != arquivo && ! arquivo.deleteFile())
    {
        // If the old file cannot be deleted, the new one is removed again, so no second copy is
        // left.
        destino.deleteFile();
        return Problema::pastaInacessivel;
    }
    if (novo != nullptr)
        *novo = destino;
    return Problema::nenhum;
}

Problema apagar (const juce::File& arquivo)
{
    if (arquivo.isDirectory())
        return Problema::ePasta;
    if (! arquivo.existsAsFile())
        return Problema::naoEncontrado;
    return arquivo.deleteFile() ? Problema::nenhum : Problema::pastaInacessivel;
}

Problema importar (const juce::File& origem, juce::File* gravado, const juce::File& onde)
{
    Programa programa;
    if (const auto p = ler (origem, programa); p != Problema::nenhum)
        return p;
    if (nomeDeArquivo (programa.nome).isEmpty())
        return Problema::nomeVazio;
    if (! prepararPasta (onde))
        return Problema::pastaInacessivel;
    // The base name is cut to 50 characters, so that base plus " 999" still fits the 60 characters
    // nomeDeArquivo keeps and the suffix is never cut off. The first pass checks the name
    // unchanged.
    const auto base = programa.nome.substring (0, 50);
    // Example: if Neon.xml exists, the loop tries "Neon 2" as Neon_2.xml, then "Neon 3", and so
    // on.
    for (int n = 2; arquivoPara (onde, programa.nome).exists(); ++n)
    {
        if (n > 999)
            return Problema::jaExiste;
        programa.nome = base + " " + juce::String (n);
    }
    return salvar (programa, gravado, onde);
}

Problema exportar (const juce::File& arquivo, const juce::File& destino)
{
    Programa programa;
    // The program is read and written anew rather than copied byte for byte, so the exported file
    // is checked and written in the current format and version.
    if (const auto p = ler (arquivo, programa); p != Problema::nenhum)
        return p;
    return escrever (programa, destino);
}
} // namespace programas
