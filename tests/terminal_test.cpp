/*
 * Checks the editor's terminal: the six boot lines, the line each engine event kind writes, the
 * typing speed and six-line cap, the decree and record buttons, and that the wave is painted by a
 * separate oscilloscope over the log's bounds. TerminalTest builds a QuibadorEditor on the
 * PluginFixture processor; events reach the log through contar and are read back with ultima. Text
 * appears as scene time (agora) advances. The decree test also plays the processor through the
 * fixture's offline host to confirm the new steps reach the engine.
 */
#include "Gravacao.h"
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "scenes/Ui.h"

using namespace quibador;

namespace
{
// Reads the literal as UTF-8, so accented expected lines compare with what the editor writes.
juce::String u (const char* t) { return juce::String::fromUTF8 (t); }
} // namespace

class TerminalTest : public PluginFixture
{
protected:
    // PluginFixture is constructed before this member, so processador exists when the editor is
    // built on it.
    std::unique_ptr<QuibadorEditor> editor = std::make_unique<QuibadorEditor> (processador);

    juce::String ultima() const { return editor->terminalAtual().registro.back().texto; }
    int linhas() const { return int (editor->terminalAtual().registro.size()); }
};

TEST_F (TerminalTest, BootLinesFillTheLog)
{
    const auto& r = editor->terminalAtual().registro;
    // Exactly six boot lines, each stamped with time 0 and starting with the prompt; four of their
    // texts are checked.
    ASSERT_EQ (r.size(), 6u);
    EXPECT_EQ (r[0].texto, "> QUIBADOR 24600 ONLINE");
    EXPECT_EQ (r[3].texto, u (u8"> PROGRESSÃO NEON NOIR: Am F C G"));
    EXPECT_EQ (r[4].texto, "> TOQUE QUALQUER NOTA: EU ORGANIZO");
    EXPECT_EQ (r[5].texto, "> APERTE PLAY NA DAW");
    for (const auto& linha : r)
    {
        EXPECT_EQ (linha.tempo, 0.0);
        EXPECT_TRUE (linha.texto.startsWith ("> "));
    }
}

TEST_F (TerminalTest, EveryEventKindHasItsLine)
{
    struct Caso
    {
        Evento e;
        const char* linha;
    };
    // Bars and steps are counted from 0 and shown from 1: 2 gives COMPASSO 3 and 4 gives PASSO 5.
    // A note left unchanged reads OK, and a step of -1 drops the PASSO part. A left-hand event
    // with -1 writes the line naming the degree the progression returns to (5, F). These lines are
    // in the default A minor.
    const Caso casos[] = {
        { { EVENTO_ACORDE, 0, 2, 0 }, "> ACORDE Am  [i]  COMPASSO 3" },
        { { EVENTO_ACORDE, 1, 0, 0 }, u8"> ACORDE B°  [ii°]  COMPASSO 1" },
        { { EVENTO_NOTA, 61, 60, 4 }, "> NOTA C#3 ORGANIZADA -> C3 (PASSO 5)" },
        { { EVENTO_NOTA, 69, 69, -1 }, "> NOTA A3 OK" },
        { { EVENTO_NOTA, 0, 127, -1 }, "> NOTA C-2 ORGANIZADA -> G8" },
        { { EVENTO_SECAO, 2, 0, 0 }, u8"> SEÇÃO: REFRÃO" },
        { { EVENTO_SECAO, 4, 0, 0 }, u8"> SEÇÃO: REFRÃO FINAL" },
        { { EVENTO_PLAY, 128, 0, 0 }, "> PLAY  128 BPM  A MENOR" },
        { { EVENTO_STOP, 120, 0, 0 }, "> PARADO. AGUARDANDO A DAW" },
        { { EVENTO_MAO, 2, 8, 3 }, u8"> MÃO ESQUERDA Dm7 -> BANDA EM Dm  [iv]" },
        { { EVENTO_MAO, 8, 15, 0 }, u8"> MÃO ESQUERDA G# -> BANDA EM Am  [i]" },
        { { EVENTO_MAO, -1, 0, 5 }, u8"> MÃO ESQUERDA SOLTOU: A PROGRESSÃO VOLTA -> F" },
        { { EVENTO_DIVISAO, 48, 0, 0 }, u8"> DIVISÃO NA TECLA C2: ABAIXO DELA, ACORDES" },
    };
    for (const auto& c : casos)
    {
        editor->contar (c.e);
        EXPECT_EQ (ultima(), u (c.linha));
    }
    const auto antes = ultima();
    editor->contar ({ 9, 1, 2, 3 });
    editor->contar ({ EVENTO_SECAO, 77, 0, 0 });
    EXPECT_EQ (ultima(), antes) << "unknown kinds and sections write nothing";
    // The log holds at most six lines, so this count alone could not show that nothing was
    // written; comparing the last line does.
    EXPECT_EQ (linhas(), 6);

    // key and scale are those of the moment the line is written
    parametro (P_SCALE, 4 * 0.125f);
    parametro (P_KEY, 0.0f);
    editor->lerCena();
    editor->contar ({ EVENTO_PLAY, 90, 0, 0 });
    EXPECT_EQ (ultima(), u (u8"> PLAY  90 BPM  C HÚNGARA MENOR"));
    editor->contar ({ EVENTO_ACORDE, 3, 7, 0 });
    EXPECT_EQ (ultima(), u (u8"> ACORDE F#°  [IV°]  COMPASSO 8"));
    EXPECT_EQ (editor->cenaAtual().tAcorde, editor->cenaAtual().agora);
}

TEST_F (TerminalTest, SixLinesTypedAtOneHundredTwentyCharactersASecond)
{
    // const_cast lets the test set scene time directly; both lines are written at agora 10.0.
    auto& cena = const_cast<Cena&> (editor->cenaAtual());
    Terminal t (cena);
    cena.agora = 10.0;
    t.escrever (juce::String::repeatedString ("x", 60));
    t.escrever ("abc");
    cena.agora = 10.25;
    // At 0.25 s, 0.25 × 120 = 30 characters of the first line show and none of the second.
    EXPECT_EQ (t.caracteresVisiveis(), (std::vector<int> { 30, 0 }));
    // The 60 characters take 0.5 s, and 2 more take 2/120 s; the extra 1e-9 puts the check just
    // past that boundary.
    cena.agora = 10.5 + 2.0 / 120.0 + 1e-9;
    EXPECT_EQ (t.caracteresVisiveis(), (std::vector<int> { 60, 2 })) << "the second waits for the first";
    for (int i = 0; i < 10; ++i)
        t.escrever ("linha " + juce::String (i));
    // Twelve lines were written and only the last six are kept, linha 4 to linha 9.
    EXPECT_EQ (t.registro.size(), 6u);
    EXPECT_EQ (t.registro.front().texto, "linha 4");
}

TEST_F (TerminalTest, DecreeAndRecordButtonsAct)
{
    processador.passosNovos = false;
    Step antes[16];
    processador.copiarPassos (antes);
    editor->avancar (1.0 / 30.0);
    editor->decretar();
    const auto linha = ultima();
    EXPECT_TRUE (linha.startsWith (u (u8"> DECRETO Nº "))) << linha;
    EXPECT_TRUE (linha.endsWith (": MELODIA NOVA EM A MENOR"));
    const int numero = linha.fromFirstOccurrenceOf (u (u8"Nº "), false, false).getIntValue();
    EXPECT_GE (numero, 1000);
    EXPECT_LE (numero, 9999);
    // The four-digit number comes from the processor's seed as it is after the decree.
    EXPECT_EQ (numero, numeroDecreto (processador.semente));
    EXPECT_TRUE (processador.passosNovos.load());
    EXPECT_EQ (editor->cenaAtual().tDecreto, editor->cenaAtual().agora);
    Step depois[16];
    processador.copiarPassos (depois);
    // The same shape the theory tests require of every decree: step 15 empty and step 14 tied.
    EXPECT_EQ (depois[15], Step {});
    EXPECT_EQ (depois[14].liga, 1);
    // The engine plays the new melody: the notes of one cycle are those of an instance given it by hand.
    const auto ciclo = [] (QuibadorProcessor& p, HostOffline& h) {
        p.definirSaidaMidi (true);
        h.tocando = true;
        h.ppq = 0.0;
        Gravacao g;
        g.tocar (h, 8 * 24000);
        return g.ligadas (PARTE_MELODIA);
    };
    QuibadorProcessor outro;
    HostOffline hostOutro (outro, TAXA, BLOCO);
    outro.escreverPassos (depois);
    const auto esperadas = ciclo (outro, hostOutro);
    EXPECT_FALSE (esperadas.empty());
    EXPECT_EQ (ciclo (processador, host), esperadas) << "the engine plays the new melody";
    host.tocando = false;
    bloco();
    eventos();

    const bool estava = processador.gravar.load();
    // Toggled twice so gravar ends as it started. The first line says recording went off, so it
    // starts on.
    editor->alternarGravar();
    const auto primeira = ultima();
    editor->alternarGravar();
    EXPECT_EQ (processador.gravar.load(), estava);
    EXPECT_EQ (primeira, u (u8"> GRAVAR DESLIGADO: O TECLADO SÓ TOCA"));
    EXPECT_EQ (ultima(), "> GRAVAR: O TECLADO ESCREVE NA MELODIA");
}

TEST_F (TerminalTest, TheWaveIsDrawnOverTheLogByTheOscilloscope)
{
    // The log and its oscilloscope are two components of the same bounds: a new wave changes the
    // oscilloscope's picture and leaves the log's as it was.
    Terminal terminal (editor->cenaAtual());
    Osciloscopio osciloscopio (processador);
    terminal.escrever ("> LINHA");
    for (auto* c : std::initializer_list<juce::Component*> { &terminal, &osciloscopio })
        c->setBounds (planta::terminal);
    // The wave's band ends 6 px above the terminal's bottom and is 34 px high.
    const auto faixa = Terminal::faixaDaOnda (terminal.getLocalBounds().toFloat());
    EXPECT_NEAR (faixa.getBottom(), float (planta::terminal.getHeight()) - 6.0f, 1e-4f);
    EXPECT_FLOAT_EQ (faixa.getHeight(), 34.0f);

    // The green channel marks the trace: above 150 where it is drawn and below 20 where it is not.
    const auto verdeEm = [] (const juce::Image& i, float x, float y) {
        return i.getPixelAt (juce::roundToInt (x), juce::roundToInt (y)).getPixelARGB().getGreen();
    };
    const auto desenhar = [this] (float v) {
        for (auto& amostra : processador.onda)
            amostra.store (v);
    };
    desenhar (0.0f);
    // The log is painted once with a flat wave and again after the wave changes; the two images
    // must be equal.
    const auto log = pintar (terminal);
    const auto plana = pintar (osciloscopio);
    desenhar (0.5f);
    const auto alta = pintar (osciloscopio);
    EXPECT_TRUE (iguais (pintar (terminal), log)) << "the log does not draw the wave";
    const float x = faixa.getCentreX();
    const float topo = faixa.getCentreY() - 0.8f * faixa.getHeight() / 2.0f; // 1.6 x 0.5 of the half band up
    EXPECT_GT (verdeEm (plana, x, faixa.getCentreY()), 150) << "a flat wave on the middle line";
    EXPECT_LT (verdeEm (plana, x, topo), 20);
    EXPECT_GT (verdeEm (alta, x, topo), 150) << "a wave at 0.5 drawn 0.8 of the way up";
    EXPECT_LT (verdeEm (alta, x, faixa.getCentreY() + 6.0f), 20);
    EXPECT_LT (verdeEm (alta, x, faixa.getY() - 8.0f), 20) << "nothing above its band";
}

TEST (TerminalText, NamesAndCapitals)
{
    // The octave is the note divided by 12, rounded down, minus 2. So 60 gives C3 and 0 gives C-2,
    // while -1 falls to octave -3 as B.
    EXPECT_EQ (nomeNota (60), "C3");
    EXPECT_EQ (nomeNota (69), "A3");
    EXPECT_EQ (nomeNota (0), "C-2");
    EXPECT_EQ (nomeNota (127), "G8");
    EXPECT_EQ (nomeNota (-1), "B-3");
    EXPECT_EQ (ui::maiusculas (u (u8"Ímã de acorde")), u (u8"ÍMÃ DE ACORDE"));
    EXPECT_EQ (ui::maiusculas (u (u8"Frígia dominante")), u (u8"FRÍGIA DOMINANTE"));
    EXPECT_EQ (ui::maiusculas (u (u8"ação, canção, você, pôr, óculos, úmido, âmbar, põe")),
               u (u8"AÇÃO, CANÇÃO, VOCÊ, PÔR, ÓCULOS, ÚMIDO, ÂMBAR, PÕE"));
}
