// MIDI learn: a control change mapped to a parameter moves it at its sample, as the host's automation
// would, and the host is told; the mappings are kept in the saved state.
#include "PluginFixture.h"

#include "editor/QuibadorEditor.h"
#include "processor/Parametros.h"
#include "theory/Seletor.h"

#include <algorithm>
#include <map>

using namespace quibador;

namespace
{
constexpr double TAXA = 48000.0;
constexpr int BLOCO = 512, BLOCOS = 3;

// One raw MIDI message of a stream, in block `bloco` at `amostra` (which may lie past the block's end).
struct Mensagem
{
    int bloco, amostra;
    uint8_t status, d1, d2;
};

// A parameter value the host would set at an absolute sample.
struct Valor
{
    int amostra, parametro;
    float valor;
};

struct Caso
{
    const char* nome;
    std::vector<ControlesMidi::Mapeamento> mapas;
    int aprender; // a parameter whose learning is asked for before the stream, or -1
    bool tocando;
    std::vector<Mensagem> fluxo; // control changes and whatever else comes with them
    std::vector<Valor> esperado; // where the controllers' values take effect
};

Mensagem cc (int bloco, int amostra, int canal, int numero, int valor)
{
    return { bloco, amostra, uint8_t (0xb0 | canal), uint8_t (numero), uint8_t (valor) };
}

Mensagem nota (int bloco, int amostra, int altura)
{
    return { bloco, amostra, 0x90, uint8_t (altura), 100 };
}

float v (int controle) { return float (controle) / 127.0f; }

// A held note from sample 0 and the host's transport: each block in sub-blocks cut where a value changes,
// the value set through the host's path between them; or (controllers) whole blocks with the stream.
std::vector<float> renderizar (QuibadorProcessor& p, const Caso& caso, bool pelosControles)
{
    HostOffline host (p, TAXA, BLOCO);
    host.tocando = caso.tocando;
    for (const auto& m : caso.mapas)
        p.controlesMidi.mapear (m.canal, m.numero, m.parametro);
    p.controlesMidi.aprender (caso.aprender);

    std::vector<float> saida;
    juce::AudioBuffer<float> audio (2, BLOCO);
    for (int b = 0; b < BLOCOS; ++b)
    {
        std::vector<std::pair<int, juce::MidiMessage>> mensagens;
        if (b == 0)
            mensagens.push_back ({ 0, juce::MidiMessage::noteOn (1, 64, juce::uint8 (100)) });
        for (const auto& m : caso.fluxo)
            if (m.bloco == b && (pelosControles || (m.status & 0xf0) != 0xb0))
                mensagens.push_back ({ m.amostra, juce::MidiMessage (m.status, m.d1, m.d2) });

        std::vector<int> cortes { 0, BLOCO };
        if (! pelosControles)
            for (const auto& e : caso.esperado)
                if (e.amostra > b * BLOCO && e.amostra < (b + 1) * BLOCO)
                    cortes.push_back (e.amostra - b * BLOCO);
        std::sort (cortes.begin(), cortes.end());
        cortes.erase (std::unique (cortes.begin(), cortes.end()), cortes.end());

        for (size_t k = 0; k + 1 < cortes.size(); ++k)
        {
            const int inicio = cortes[k], fim = cortes[k + 1];
            if (! pelosControles)
                for (const auto& e : caso.esperado)
                    if (e.amostra == b * BLOCO + inicio)
                        p.definirParametro (e.parametro, e.valor);
            juce::MidiBuffer midi;
            for (const auto& [amostra, mensagem] : mensagens)
                if ((amostra >= inicio && amostra < fim) || (fim == BLOCO && amostra >= BLOCO))
                    midi.addEvent (mensagem, pelosControles ? amostra : amostra - inicio);
            juce::AudioBuffer<float> vista (audio.getArrayOfWritePointers(), 2, fim - inicio);
            host.processar (vista, midi);
            for (int i = 0; i < fim - inicio; ++i)
                saida.push_back (vista.getSample (0, i));
        }
    }
    return saida;
}
} // namespace

// Each stream through a processor, against the same notes through another whose parameters the host sets
// at the expected samples: the sound is the same sample for sample, and in the end the engine and the host
// hold the controllers' last values.
TEST (MidiLearn, ControllerStreamsMoveTheirParametersAtTheirSamples)
{
    std::vector<Mensagem> rampa;
    std::vector<Valor> rampaEsperada;
    for (int i = 0; i < 300; ++i) // faster than the block: one a sample
    {
        rampa.push_back (cc (1, 200 + i, 0, 7, (i * 3) % 128));
        rampaEsperada.push_back ({ BLOCO + 200 + i, P_VOLUME, v ((i * 3) % 128) });
    }
    rampa.push_back (cc (0, 100, 0, 7, 10));
    rampaEsperada.push_back ({ 100, P_VOLUME, v (10) });

    const std::vector<Caso> casos = {
        { "steady",
          { { 0, 74, P_BRILHO } },
          -1,
          true,
          { cc (0, 0, 0, 74, 0), cc (0, 128, 0, 74, 32), cc (0, 256, 0, 74, 64), cc (0, 384, 0, 74, 127), { 0, 300, 0xe0, 0, 90 }, { 0, 310, 0xd0, 90, 0 }, { 0, 320, 0xa0, 64, 90 }, cc (1, 0, 0, 74, 100) },
          { { 0, P_BRILHO, v (0) }, { 128, P_BRILHO, v (32) }, { 256, P_BRILHO, v (64) }, { 384, P_BRILHO, v (127) }, { BLOCO, P_BRILHO, v (100) } } },
        { "bursts",
          { { 0, 7, P_VOLUME } },
          -1,
          true,
          [&] {
              auto f = rampa;
              for (int valor : { 30, 60, 90, 127 }) // four at one sample: the last one counts
                  f.push_back (cc (2, 50, 0, 7, valor));
              return f;
          }(),
          [&] {
              auto e = rampaEsperada;
              e.push_back ({ 2 * BLOCO + 50, P_VOLUME, 1.0f });
              return e;
          }() },
        { "out of range",
          { { 0, 74, P_BRILHO }, { 0, 20, P_KEY }, { 0, 21, P_SCALE } },
          -1,
          false,
          { { 0, 10, 0xb0, 74, 0x90 }, // a data byte with its top bit: not a control change's value
            cc (0, 20, 0, 75, 127),    // a controller nothing is mapped to
            cc (0, 50, 0, 20, 127),    // the last key
            nota (0, 60, 61),
            cc (0, 300, 0, 20, 0),
            nota (0, 310, 66),
            cc (0, 400, 0, 21, 64), // the scale's nine choices in nine bands: 64 is the fifth
            nota (0, 410, 70),
            cc (0, 600, 0, 74, 40) }, // past the block's end: after its last sample
          { { 50, P_KEY, 1.0f }, { 300, P_KEY, 0.0f }, { 400, P_SCALE, valorSeletor (4, NUM_ESCALAS) }, { BLOCO, P_BRILHO, v (40) } } },
        { "same controller on two channels",
          { { 0, 74, P_BRILHO }, { 1, 74, P_DRIVE } },
          -1,
          true,
          { cc (0, 10, 0, 74, 40), cc (0, 20, 1, 74, 127), cc (0, 30, 0, 74, 100), cc (1, 5, 1, 74, 0) },
          { { 10, P_BRILHO, v (40) }, { 20, P_DRIVE, 1.0f }, { 30, P_BRILHO, v (100) }, { BLOCO + 5, P_DRIVE, 0.0f } } },
        { "learning while playing",
          {},
          P_VOLUME,
          true,
          { nota (0, 50, 62), cc (0, 200, 2, 7, 20), nota (0, 250, 67), cc (0, 300, 2, 7, 100), cc (0, 400, 0, 9, 30),
            nota (1, 40, 69), cc (1, 100, 2, 7, 64) },
          { { 200, P_VOLUME, v (20) }, { 300, P_VOLUME, v (100) }, { BLOCO + 100, P_VOLUME, v (64) } } },
    };

    for (const auto& caso : casos)
    {
        SCOPED_TRACE (caso.nome);
        QuibadorProcessor comControles, referencia;
        const auto ouvido = renderizar (comControles, caso, true);
        const auto esperado = renderizar (referencia, caso, false);
        ASSERT_EQ (ouvido.size(), esperado.size());
        size_t primeira = ouvido.size();
        for (size_t i = 0; i < ouvido.size() && primeira == ouvido.size(); ++i)
            if (ouvido[i] != esperado[i])
                primeira = i;
        EXPECT_EQ (primeira, ouvido.size()) << "the sound first differs at sample " << primeira;
        float pico = 0.0f;
        for (float s : ouvido)
            pico = std::max (pico, std::abs (s));
        EXPECT_GT (pico, 0.01f) << "there was sound to compare";

        std::map<int, float> ultimos;
        for (const auto& e : caso.esperado)
            ultimos[e.parametro] = e.valor;
        comControles.entregarControles();
        for (const auto& [parametro, valor] : ultimos)
        {
            EXPECT_EQ (comControles.motor.*PARAMS[parametro].entrada, valor) << PARAMS[parametro].id;
            EXPECT_EQ (comControles.valores[parametro]->load(), valor) << "the host holds " << PARAMS[parametro].id;
        }
        for (int i = 0; i < NUM_PARAMS; ++i)
        {
            if (ultimos.count (i) == 0)
            {
                EXPECT_EQ (comControles.valores[i]->load(), PARAMS[i].padrao) << PARAMS[i].id << " was left alone";
            }
        }
    }
}

// Learning: the next control change makes the mapping (reported for the terminal, the state marked
// changed); it replaces the parameter's earlier controller, and a controller learned for another
// parameter leaves the first one.
TEST (MidiLearn, LearningMapsTheNextControllerOnly)
{
    QuibadorProcessor p;
    HostOffline host (p, TAXA, BLOCO);
    juce::AudioBuffer<float> audio (2, BLOCO);
    const auto bloco = [&] (std::initializer_list<juce::MidiMessage> mensagens) {
        juce::MidiBuffer midi;
        int s = 0;
        for (const auto& m : mensagens)
            midi.addEvent (m, s += 10);
        host.processar (audio, midi);
    };

    p.controlesMidi.mapear (0, 1, P_ECO);
    p.controlesMidi.aprender (P_ECO);
    EXPECT_EQ (p.controlesMidi.aprendendo(), P_ECO);
    bloco ({ juce::MidiMessage::pitchWheel (1, 9000), juce::MidiMessage::channelPressureChange (1, 50),
             juce::MidiMessage::controllerEvent (5, 16, 99), juce::MidiMessage::controllerEvent (5, 17, 10) });
    EXPECT_EQ (p.controlesMidi.aprendendo(), -1);
    EXPECT_EQ (p.controlesMidi.lista(), (std::vector<ControlesMidi::Mapeamento> { { 4, 16, P_ECO } }));
    Evento e;
    bool aprendido = false;
    while (p.lerEvento (e))
        if (e.tipo == EVENTO_APRENDIDO)
        {
            aprendido = true;
            EXPECT_EQ (e.a, P_ECO);
            EXPECT_EQ (e.b, 4);
            EXPECT_EQ (e.c, 16);
        }
    EXPECT_TRUE (aprendido);
    EXPECT_EQ (p.motor.eco, v (99));

    // the same controller learned for another parameter moves there
    p.controlesMidi.aprender (P_PAD);
    bloco ({ juce::MidiMessage::controllerEvent (5, 16, 0) });
    EXPECT_EQ (p.controlesMidi.lista(), (std::vector<ControlesMidi::Mapeamento> { { 4, 16, P_PAD } }));
    EXPECT_EQ (p.motor.pad, 0.0f);
    p.controlesMidi.esquecer (P_PAD);
    EXPECT_TRUE (p.controlesMidi.lista().empty());
    bloco ({ juce::MidiMessage::controllerEvent (5, 16, 127) });
    EXPECT_EQ (p.motor.pad, 0.0f) << "a forgotten controller drives nothing";
}

// The host hears of a controller's move as of its automation: one change inside a gesture, with the newest
// value of the moves since it was last told; a later move of the host's own wins over the controller.
TEST (MidiLearn, TheHostIsToldAndItsOwnMovesWin)
{
    struct Ouvinte : juce::AudioProcessorListener
    {
        std::vector<std::pair<int, float>> mudancas;
        int inicios = 0, fins = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float valor) override { mudancas.push_back ({ i, valor }); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++inicios; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } ouvinte;

    QuibadorProcessor p;
    HostOffline host (p, TAXA, BLOCO);
    juce::AudioBuffer<float> audio (2, BLOCO);
    p.controlesMidi.mapear (0, 74, P_BRILHO);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 10), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 90), 100);
    host.processar (audio, midi);
    midi.clear();
    host.processar (audio, midi);
    EXPECT_EQ (p.motor.brilho, v (90)) << "kept until the host is told";

    p.addListener (&ouvinte);
    p.entregarControles();
    p.entregarControles();
    EXPECT_EQ (ouvinte.mudancas, (std::vector<std::pair<int, float>> { { P_BRILHO, v (90) } }));
    EXPECT_EQ (ouvinte.inicios, 1);
    EXPECT_EQ (ouvinte.fins, 1);
    p.removeListener (&ouvinte);

    p.definirParametro (P_BRILHO, 0.25f);
    host.processar (audio, midi);
    EXPECT_EQ (p.motor.brilho, 0.25f);
}

// The mappings are saved and restored; a state that never used MIDI learn is saved as before; a damaged list
// keeps its sound entries, and everything else in the state loads.
TEST (MidiLearn, MappingsAreKeptInTheSavedState)
{
    QuibadorProcessor semAprender;
    juce::MemoryBlock antes;
    semAprender.getStateInformation (antes);
    EXPECT_FALSE (antes.toString().contains ("midiAprendido"));

    QuibadorProcessor p;
    p.definirParametro (P_DRIVE, 0.9f);
    p.definirGroove ({ 0.6f, true, 2 });
    p.controlesMidi.mapear (0, 74, P_BRILHO);
    p.controlesMidi.mapear (9, 20, P_KEY);
    juce::MemoryBlock salvo;
    p.getStateInformation (salvo);

    QuibadorProcessor q;
    q.setStateInformation (salvo.getData(), int (salvo.getSize()));
    EXPECT_EQ (q.controlesMidi.lista(), p.controlesMidi.lista());

    // forgotten, the attribute goes: the state is again the one without it
    q.controlesMidi.esquecerTudo();
    juce::MemoryBlock esquecido, restaurado;
    q.getStateInformation (esquecido);
    EXPECT_FALSE (esquecido.toString().contains ("midiAprendido"));
    QuibadorProcessor r;
    r.setStateInformation (antes.getData(), int (antes.getSize()));
    r.getStateInformation (restaurado);
    EXPECT_EQ (restaurado, antes) << "a state without MIDI learn saves the same bytes after a round trip";

    const char* danificados[] = {
        "1:74:brilho;lixo;99:1:drive;17:5:volume;3:200:eco;2:7:naoexiste;1:74:drive;4:9:brilho;::;;1:-5:pad;1:3",
        "1:74:brilho;\xff\xfe;0:0:key;1:2:3:4",
        "1:74:brilho;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;",
    };
    for (const char* danificado : danificados)
    {
        SCOPED_TRACE (danificado);
        auto xml = juce::AudioProcessor::getXmlFromBinary (salvo.getData(), int (salvo.getSize()));
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("midiAprendido", juce::String::fromUTF8 (danificado));
        juce::MemoryBlock bloco;
        juce::AudioProcessor::copyXmlToBinary (*xml, bloco);
        QuibadorProcessor d;
        d.setStateInformation (bloco.getData(), int (bloco.getSize()));
        EXPECT_EQ (d.controlesMidi.lista(), (std::vector<ControlesMidi::Mapeamento> { { 0, 74, P_BRILHO } }));
        EXPECT_FLOAT_EQ (d.valores[P_DRIVE]->load(), 0.9f);
        EXPECT_TRUE (d.groove() == p.groove());
    }
}

// The editor: a right-click on a knob or a parameter's selector offers learning and forgetting, and lists
// the mappings; the programs' selector is not a parameter.
TEST (MidiLearn, EditorMenuLearnsAndForgets)
{
    QuibadorProcessor p;
    HostOffline host (p, TAXA, BLOCO);
    auto editor = std::make_unique<QuibadorEditor> (p);
    EXPECT_EQ (editor->parametroDoControle (&editor->knob (P_ECO)), P_ECO);
    EXPECT_EQ (editor->parametroDoControle (&editor->seletorEscala()), P_SCALE);
    EXPECT_EQ (editor->parametroDoControle (&editor->seletorProgressao()), P_PROGRESSAO);
    EXPECT_EQ (editor->parametroDoControle (&editor->seletorProgramas()), -1);

    const auto itens = [&] (int parametro) {
        std::vector<std::pair<juce::String, bool>> l; // text, enabled
        const auto m = editor->menuAprender (parametro);
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            l.push_back ({ it.getItem().text, it.getItem().isEnabled });
        return l;
    };
    auto menu = itens (P_ECO);
    ASSERT_GE (menu.size(), 3u);
    EXPECT_EQ (menu[0].first, "APRENDER MIDI");
    EXPECT_EQ (menu[1], std::make_pair (juce::String ("ESQUECER MIDI"), false));

    editor->escolherMenuAprender (P_ECO, QuibadorEditor::MENU_APRENDER);
    EXPECT_EQ (p.controlesMidi.aprendendo(), P_ECO);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 12, 64), 3);
    juce::AudioBuffer<float> audio (2, BLOCO);
    host.processar (audio, midi);
    menu = itens (P_ECO);
    EXPECT_EQ (menu[1], std::make_pair (juce::String ("ESQUECER MIDI"), true));
    EXPECT_EQ (menu.back().first, "ECO <- CC 12, CANAL 2");

    editor->escolherMenuAprender (P_ECO, QuibadorEditor::MENU_ESQUECER);
    EXPECT_TRUE (p.controlesMidi.lista().empty());
}
