#include "PluginFixture.h"

#include "../tools/render/Render.h"
#include "editor/QuibadorEditor.h"
#include "processor/ProgramasDoUsuario.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using programas::Problema;

namespace
{
// A temporary XDG_DATA_HOME for the test (never the real home), restored afterwards.
class PastaTemporaria
{
public:
    PastaTemporaria()
    {
        if (const char* v = std::getenv ("XDG_DATA_HOME"))
            anterior = v;
        raiz = juce::File::createTempFile ("quibador-xdg");
        raiz.createDirectory();
        apontar (raiz);
    }
    ~PastaTemporaria()
    {
        if (anterior)
            setenv ("XDG_DATA_HOME", anterior->c_str(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
        raiz.deleteRecursively();
    }
    static void apontar (const juce::File& f) { setenv ("XDG_DATA_HOME", f.getFullPathName().toRawUTF8(), 1); }

    juce::File raiz;

private:
    std::optional<std::string> anterior;
};

// Four bars of the loop, block by block.
juce::AudioBuffer<float> tocar (QuibadorProcessor& p)
{
    HostOffline host (p, 48000.0, 512);
    host.tocando = true;
    juce::AudioBuffer<float> audio (2, 4 * 4 * 24000);
    host.renderizar (audio, 0, audio.getNumSamples(), 512);
    return audio;
}

bool mesmasAmostras (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * size_t (a.getNumSamples())) != 0)
            return false;
    return true;
}

// A sound and track no factory program has: program 7 pulled, knobs and selectors moved to values that
// do not fall on short decimals, and a decree's melody.
void estadoProprio (QuibadorProcessor& p)
{
    p.setCurrentProgram (7);
    p.puxarFaixa();
    p.definirParametro (quibador::P_BRILHO, 0.123456789f);
    p.definirParametro (quibador::P_ECO, 1.0f / 3.0f);
    p.definirParametro (quibador::P_VHS, 0.7071f);
    p.definirParametro (quibador::P_SCALE, 0.375f);
    p.decretar();
    p.definirGroove ({ 0.62f, true, 2 });
    p.definirGrauProprio (1, 3);
}

std::string ultimaLinha (QuibadorEditor& e) { return e.terminalAtual().registro.back().texto.toStdString(); }

int render (const juce::StringArray& args, std::string* erro = nullptr)
{
    std::ostringstream saida, problemas;
    const int codigo = executarRender (args, saida, problemas);
    if (erro != nullptr)
        *erro = problemas.str();
    return codigo;
}
} // namespace

class UserPrograms : public testing::Test
{
protected:
    PastaTemporaria xdg;
    juce::File pasta() const { return xdg.raiz.getChildFile ("quibador-24600/programas"); }
};

// Saved in one editor, listed and loaded in another instance's: the same sound and track, sample for sample.
TEST_F (UserPrograms, SaveListLoadRendersTheSame)
{
    EXPECT_EQ (programas::pasta(), pasta());

    QuibadorProcessor a;
    estadoProprio (a);
    {
        QuibadorEditor editor (a);
        ASSERT_TRUE (editor.salvarPrograma (juce::String::fromUTF8 (u8"Meu Som Noturno")));
        EXPECT_EQ (ultimaLinha (editor), "> PROGRAMA SALVO: MEU SOM NOTURNO");
        // The selector shows it, as the program the sound came from.
        EXPECT_EQ (editor.seletorProgramas().atual(), quibador::NUM_PROGRAMAS);
    }
    EXPECT_TRUE (pasta().getChildFile ("Meu_Som_Noturno.xml").existsAsFile());

    QuibadorProcessor b;
    b.definirParametro (quibador::P_ARRANJO, a.valores[quibador::P_ARRANJO]->load());
    QuibadorEditor editor (b);
    ASSERT_EQ (editor.programasDoUsuario().size(), 1u);
    auto& seletor = editor.seletorProgramas();
    ASSERT_EQ (seletor.itens.size(), size_t (quibador::NUM_PROGRAMAS + 1));
    EXPECT_EQ (seletor.itens.back(), std::make_pair (juce::String ("MEUS PROGRAMAS"), juce::String ("Meu Som Noturno")));
    const int programaAntes = b.getCurrentProgram();
    seletor.aoMudar (quibador::NUM_PROGRAMAS);
    EXPECT_EQ (ultimaLinha (editor), "> PROGRAMA CARREGADO: MEU SOM NOTURNO (TIMBRE E FAIXA)");
    EXPECT_EQ (b.getCurrentProgram(), programaAntes) << "the factory program number stays";

    EXPECT_TRUE (a.historico.fotografar().passos[0] == b.historico.fotografar().passos[0]);
    EXPECT_EQ (b.groove(), a.groove());
    EXPECT_TRUE (b.propria.load());
    EXPECT_EQ (b.grausProprios[1].load(), 3);
    EXPECT_TRUE (mesmasAmostras (tocar (a), tocar (b)));

    // A file made before the groove and one's own progression were kept plays straight, on the factory's.
    auto texto = pasta().getChildFile ("Meu_Som_Noturno.xml").loadFileAsString();
    for (const char* atributo : { "swing", "gradeSwing", "sentir", "propria", "grausProprios" })
        texto = texto.replace (juce::String (" ") + atributo + "=\"" + texto.fromFirstOccurrenceOf (juce::String (" ") + atributo + "=\"", false, false).upToFirstOccurrenceOf ("\"", false, false) + "\"", "");
    programas::Programa antigo;
    ASSERT_EQ (programas::deXml (texto, antigo), programas::Problema::nenhum) << texto;
    EXPECT_EQ (antigo.swing, 0.5f);
    EXPECT_EQ (antigo.sentir, 0);
    EXPECT_FALSE (antigo.propria);

    // Selecting a factory program shows it again.
    seletor.aoMudar (3);
    EXPECT_EQ (seletor.atual(), 3);
}

// The plug-in's file in the render tool, and the render tool's file in the plug-in.
TEST_F (UserPrograms, FilesGoBothWaysBetweenThePlugInAndTheRenderTool)
{
    QuibadorProcessor p;
    p.setCurrentProgram (7);
    p.puxarFaixa();
    QuibadorEditor editor (p);
    ASSERT_TRUE (editor.salvarPrograma ("Sete"));
    const auto arquivo = pasta().getChildFile ("Sete.xml");

    const auto wav = [&] (const char* nome) { return xdg.raiz.getChildFile (nome); };
    const juce::StringArray comum { "--bars", "2", "--tail", "0.5" };
    auto comPrograma = comum;
    comPrograma.addArray ({ "--program", "7", "--pull", "-o", wav ("fabrica.wav").getFullPathName() });
    auto comArquivo = comum;
    comArquivo.addArray ({ "--program-file", arquivo.getFullPathName(), "-o", wav ("arquivo.wav").getFullPathName() });
    ASSERT_EQ (render (comPrograma), 0);
    ASSERT_EQ (render (comArquivo), 0);
    juce::MemoryBlock x, y;
    wav ("fabrica.wav").loadFileAsData (x);
    wav ("arquivo.wav").loadFileAsData (y);
    EXPECT_GT (x.getSize(), 100000u);
    EXPECT_EQ (x, y);

    // The render tool saves the program it was given; the plug-in loads it.
    const auto doRender = wav ("do-render.xml");
    ASSERT_EQ (render ({ "--program", "4", "--pull", "--save-program", doRender.getFullPathName() }), 0);
    QuibadorProcessor q;
    q.setCurrentProgram (4);
    q.puxarFaixa();
    ASSERT_TRUE (editor.carregarArquivoDePrograma (doRender));
    EXPECT_EQ (p.historico.fotografar().passos[7].grau, q.historico.fotografar().passos[7].grau);
    for (int i = 0; i < quibador::NUM_PARAMS - 2; ++i) // "ima" and "arranjo" belong to no program
        EXPECT_EQ (p.valores[i]->load(), q.valores[i]->load()) << quibador::PARAMS[i].id;

    std::string erro;
    EXPECT_EQ (render ({ "--program-file", wav ("nada.xml").getFullPathName(), "-o", wav ("x.wav").getFullPathName() }, &erro), 1);
    EXPECT_NE (erro.find ("no such file"), std::string::npos) << erro;
    EXPECT_EQ (render ({ "--pull", "--program-file", arquivo.getFullPathName(), "-o", wav ("x.wav").getFullPathName() }, &erro), 2);
    EXPECT_FALSE (wav ("x.wav").exists());
}

// Every kind of bad file gives its own line and changes nothing: not the sound, not the melody, not the
// history, not the list.
TEST_F (UserPrograms, BadFilesAreRefusedClearlyAndChangeNothing)
{
    QuibadorProcessor p;
    QuibadorEditor editor (p);
    ASSERT_TRUE (editor.salvarPrograma ("Bom"));
    const auto bom = pasta().getChildFile ("Bom.xml").loadFileAsString();
    estadoProprio (p);
    const auto antes = p.historico.fotografar();
    const int passos = p.historico.numPassos();

    const auto escrever = [&] (const char* nome, const juce::String& texto) {
        const auto f = pasta().getChildFile (nome);
        f.replaceWithText (texto, false, false, nullptr);
        return f;
    };
    auto pastaNoLugar = pasta().getChildFile ("pasta.xml");
    pastaNoLugar.createDirectory();
    // Root reads any file whatever its permissions; this one fails its reads.
    const bool root = geteuid() == 0;
    auto ilegivel = juce::File ("/proc/self/mem");
    if (! root)
    {
        ilegivel = escrever ("ilegivel.xml", bom);
        chmod (ilegivel.getFullPathName().toRawUTF8(), 0);
    }
    const auto cano = pasta().getChildFile ("cano.xml");
    ASSERT_EQ (mkfifo (cano.getFullPathName().toRawUTF8(), 0600), 0);
    struct Caso
    {
        juce::File arquivo;
        const char* linha;
    };
    const Caso casos[] = {
        { escrever ("vazio.xml", ""), "ARQUIVO VAZIO" },
        { escrever ("cortado.xml", bom.substring (0, bom.length() / 2)), "CORTADO" },
        { escrever ("texto.xml", "isto nao e xml\n"), "CORTADO" },
        { escrever ("outro.xml", "<?xml version=\"1.0\"?>\n<PRESET nome=\"x\"/>\n"), "PROGRAMA DO QUIBADOR" },
        { escrever ("nova.xml", bom.replace ("versao=\"1\"", "versao=\"2\"")), "MAIS NOVA" },
        { escrever ("fora.xml", bom.replace ("seq=\"", "seq=\"1,4,0,0;")), "DANIFICADO" },
        { escrever ("alto.xml", bom.replace ("volume=\"", "volume=\"7")), "DANIFICADO" },
        { escrever ("swing.xml", bom.replace ("swing=\"0.5\"", "swing=\"0.9\"")), "DANIFICADO" },
        { escrever ("graus.xml", bom.replace ("grausProprios=\"1,6,3,7\"", "grausProprios=\"1,6,3,9\"")), "DANIFICADO" },
        { escrever ("grande.xml", bom + "<!--" + juce::String::repeatedString ("x", 70000) + "-->"), "GRANDE DEMAIS" },
        { escrever ("fundo.xml", juce::String::repeatedString ("<a>", 5000)), "PROGRAMA DO QUIBADOR" },
        // A processing instruction followed by text inside an element: the framework's reader never returns.
        { escrever ("instrucao.xml", bom.replace ("<SOM", "<?x?>texto<SOM")), "PROGRAMA DO QUIBADOR" },
        // An entity that is not XML's own: the framework's reader takes it as external and reads past its buffer.
        { escrever ("entidade.xml", bom.replace ("<SOM", "&<x;<SOM")), "CORTADO" },
        { ilegivel, juce::CharPointer_UTF8 ("ILEG\xc3\x8dVEL") },
        { pastaNoLugar, "PASTA" },
        { pasta().getChildFile ("sumiu.xml"), juce::CharPointer_UTF8 ("N\xc3\x83O ENCONTRADO") },
        { cano, juce::CharPointer_UTF8 ("ILEG\xc3\x8dVEL") }, // a pipe would block the reader
    };
    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.arquivo.getFileName().toStdString());
        EXPECT_FALSE (editor.carregarArquivoDePrograma (c.arquivo));
        const auto linha = juce::String (ultimaLinha (editor));
        EXPECT_TRUE (linha.startsWith (juce::CharPointer_UTF8 ("> PROGRAMA N\xc3\x83O CARREGADO: "))) << linha;
        EXPECT_TRUE (linha.contains (c.linha)) << linha;
        EXPECT_TRUE (p.historico.fotografar() == antes);
        EXPECT_EQ (p.historico.numPassos(), passos);
    }
    // The list leaves them out and says how many it left out.
    editor.atualizarProgramas();
    ASSERT_EQ (editor.programasDoUsuario().size(), 1u);
    EXPECT_EQ (editor.programasDoUsuario()[0].programa.nome, "Bom");
    EXPECT_NE (ultimaLinha (editor).find ("IGNORADOS: " + std::to_string (root ? 14 : 15)), std::string::npos) << ultimaLinha (editor);
    // A file dropped on the editor: only program files are taken, and a good one loads.
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "/tmp/som.wav" }));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ pasta().getChildFile ("Bom.xml").getFullPathName() }));
    editor.filesDropped ({ pasta().getChildFile ("Bom.xml").getFullPathName() }, 10, 10);
    EXPECT_EQ (ultimaLinha (editor), "> PROGRAMA CARREGADO: BOM (TIMBRE E FAIXA)");
    EXPECT_FALSE (p.historico.fotografar() == antes);
}

// A folder that cannot be made (a file stands where it would be) is reported; nothing crashes, nothing is listed.
TEST_F (UserPrograms, AFolderThatCannotBeMadeIsReported)
{
    const auto arquivo = xdg.raiz.getChildFile ("um-arquivo");
    arquivo.replaceWithText ("x");
    PastaTemporaria::apontar (arquivo);
    QuibadorProcessor p;
    QuibadorEditor editor (p);
    EXPECT_TRUE (editor.programasDoUsuario().empty());
    EXPECT_FALSE (editor.salvarPrograma ("Som"));
    EXPECT_NE (ultimaLinha (editor).find ("SEM ACESSO"), std::string::npos) << ultimaLinha (editor);
    EXPECT_EQ (arquivo.loadFileAsString(), "x");

    // A folder that is there but read-only (root writes anywhere, so only as another user).
    if (geteuid() != 0)
    {
        PastaTemporaria::apontar (xdg.raiz);
        ASSERT_TRUE (pasta().createDirectory());
        chmod (pasta().getFullPathName().toRawUTF8(), 0555);
        EXPECT_FALSE (editor.salvarPrograma ("Som"));
        EXPECT_NE (ultimaLinha (editor).find ("SEM ACESSO"), std::string::npos) << ultimaLinha (editor);
        chmod (pasta().getFullPathName().toRawUTF8(), 0755);
        EXPECT_TRUE (pasta().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    }

    // A relative XDG_DATA_HOME is not used: the home's folder is.
    setenv ("XDG_DATA_HOME", "relativa", 1);
    EXPECT_EQ (programas::pasta(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/quibador-24600/programas"));
}

TEST_F (UserPrograms, NamesBecomeSafeFileNames)
{
    const std::pair<const char*, const char*> casos[] = {
        { "Meu Som", "Meu_Som" },
        { "  Som   de  Chuva ", "Som_de_Chuva" },
        { "../../etc/passwd", "etc_passwd" },
        { ".oculto", "oculto" },
        { "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j" },
        { u8"Ação Noturna", u8"Ação_Noturna" },
        { "linha\nnova\ttab", "linha_nova_tab" },
        { "  /// ", "" },
    };
    for (const auto& [nome, arquivo] : casos)
        EXPECT_EQ (programas::nomeDeArquivo (juce::String::fromUTF8 (nome)), juce::String::fromUTF8 (arquivo)) << nome;
    EXPECT_EQ (programas::nomeDeArquivo (juce::String::repeatedString ("x", 300)).length(), 60);

    QuibadorProcessor p;
    QuibadorEditor editor (p);
    EXPECT_FALSE (editor.salvarPrograma ("  /// "));
    EXPECT_NE (ultimaLinha (editor).find ("NOME VAZIO"), std::string::npos);
    // The name inside keeps what the file name could not.
    ASSERT_TRUE (editor.salvarPrograma ("../Fora"));
    EXPECT_TRUE (pasta().getChildFile ("Fora.xml").existsAsFile());
    EXPECT_EQ (editor.programasDoUsuario()[0].programa.nome, "../Fora");
}

TEST_F (UserPrograms, RenameDeleteExportImport)
{
    QuibadorProcessor p;
    QuibadorEditor editor (p);
    ASSERT_TRUE (editor.salvarPrograma ("Alfa"));
    p.setCurrentProgram (5);
    ASSERT_TRUE (editor.salvarPrograma ("Beta"));
    EXPECT_EQ (ultimaLinha (editor), "> PROGRAMA SALVO: BETA");
    ASSERT_TRUE (editor.salvarPrograma ("Beta"));
    EXPECT_EQ (ultimaLinha (editor), "> PROGRAMA SALVO: BETA (NO LUGAR DO ANTERIOR)");
    ASSERT_EQ (editor.programasDoUsuario().size(), 2u);
    const auto beta = editor.programasDoUsuario()[1].programa;

    // Rename: the file follows; onto another program's name it is refused and nothing moves.
    ASSERT_TRUE (editor.renomearPrograma (1, "Gama"));
    EXPECT_EQ (ultimaLinha (editor), "> PROGRAMA RENOMEADO: BETA -> GAMA");
    EXPECT_FALSE (pasta().getChildFile ("Beta.xml").exists());
    ASSERT_TRUE (pasta().getChildFile ("Gama.xml").existsAsFile());
    EXPECT_FALSE (editor.renomearPrograma (0, "Gama"));
    EXPECT_NE (ultimaLinha (editor).find (u8"JÁ EXISTE"), std::string::npos) << ultimaLinha (editor);
    EXPECT_TRUE (pasta().getChildFile ("Alfa.xml").existsAsFile());

    // Export, delete, import back: the same program, and a second import gets a free name.
    const auto fora = xdg.raiz.getChildFile ("fora/gama.xml");
    fora.getParentDirectory().createDirectory();
    const int gama = editor.programasDoUsuario()[0].programa.nome == "Gama" ? 0 : 1;
    ASSERT_TRUE (editor.exportarPrograma (gama, fora));
    ASSERT_TRUE (editor.apagarPrograma (gama));
    EXPECT_EQ (ultimaLinha (editor), "> PROGRAMA APAGADO: GAMA");
    EXPECT_FALSE (pasta().getChildFile ("Gama.xml").exists());
    ASSERT_TRUE (editor.importarPrograma (fora));
    EXPECT_EQ (ultimaLinha (editor), "> PROGRAMA IMPORTADO: GAMA");
    ASSERT_TRUE (editor.importarPrograma (fora));
    EXPECT_EQ (ultimaLinha (editor), "> PROGRAMA IMPORTADO: GAMA 2");
    programas::Programa lido;
    ASSERT_EQ (programas::ler (pasta().getChildFile ("Gama.xml"), lido), Problema::nenhum);
    auto esperado = beta;
    esperado.nome = "Gama";
    EXPECT_TRUE (lido == esperado);
    EXPECT_FALSE (editor.apagarPrograma (7));
    EXPECT_FALSE (editor.importarPrograma (xdg.raiz.getChildFile ("nada.xml")));
}
