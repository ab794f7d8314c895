#pragma once

// A small LV2 host on lilv, written the way real LV2 hosts behave: MIDI and parameter changes go in the
// control port's atom sequence, and time:Position objects carry whichever fields the caller gives, as
// often as the caller sends them (every block, or only when the transport changes).
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class HospedeLv2
{
public:
    HospedeLv2 (const std::string& pastaDoBundle, const std::string& uri, double taxa, int bloco);
    ~HospedeLv2();

    bool carregado() const { return instancia != nullptr; }
    const std::string& erro() const { return mensagem; }

    // One time:Position object; fields left empty are not sent.
    struct Posicao
    {
        float velocidade = 0.0f;               // time:speed
        std::optional<double> batida;          // time:beat
        std::optional<int64_t> compasso;       // time:bar
        std::optional<float> batidaNoCompasso; // time:barBeat
        std::optional<int64_t> quadro;         // time:frame
        float bpm = 120.0f, batidasPorCompasso = 4.0f;
        int unidade = 4;
    };

    // What the next block carries, at frame 0.
    void posicao (const Posicao& p);
    void posicao (bool tocando, double batida, double bpm); // speed, beat, tempo and 4/4
    void parametro (const std::string& id, float valor);
    void nota (int frame, int nota, int velocidade); // velocity 0: note-off

    // Hands the plug-in a saved state through its state interface: `texto` is the value of the property
    // `chave` (an atom:String), as a host restoring a project would. False if the plug-in refused it.
    bool restaurar (const std::string& chave, const std::string& texto);

    // The MIDI the plug-in sent on its output port, with the sample counted from the first block.
    struct MidiSaida
    {
        int64_t amostra;
        uint8_t bytes[3];
    };
    std::vector<MidiSaida> midiSaida;
    // The output events that were not MIDI, and MIDI events outside their block.
    int foraDoBloco = 0;
    // The plug-in's state:StateChanged notices (an edit the host should save).
    int estadoMudou = 0;

    // Runs one block (of `amostras` samples, at most the block size) and appends it to the recording.
    void rodar (int amostras = -1);
    // Runs whole blocks for about this many seconds.
    void rodarSegundos (double segundos);

    std::vector<float> esquerda, direita;
    double taxa;
    int bloco;

private:
    LV2_URID mapear (const char* uri);
    static LV2_URID mapearC (LV2_URID_Map_Handle, const char* uri);
    static const char* desmapearC (LV2_URID_Unmap_Handle, LV2_URID urid);

    struct Pendente
    {
        enum Tipo
        {
            Tempo,
            Parametro,
            Nota
        } tipo = Tempo;
        Posicao posicao;
        std::string id;
        float valor = 0;
        int frame = 0, nota = 0, velocidade = 0;
    };
    std::vector<Pendente> pendentes;

    std::string uriPlugin, mensagem;
    std::unordered_map<std::string, LV2_URID> uris;
    std::vector<std::string> nomes;
    LV2_URID_Map mapa {};
    LV2_URID_Unmap desmapa {};
    int32_t blocoMaximo = 0;
    float taxaFloat = 0;

    LilvWorld* mundo = nullptr;
    LilvInstance* instancia = nullptr;
    LV2_Atom_Forge forja {};
    std::vector<uint64_t> entrada, saida; // 8-byte aligned atom buffers
    std::vector<float> bufE, bufD;
    float latencia = 0, rodaLivre = 0, ligado = 1;
};
