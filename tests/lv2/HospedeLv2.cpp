/*
 * A small LV2 host: the constructor loads the bundle with lilv, instantiates the plug-in with URID
 * map, unmap and block-size options, and wires its ports to buffers owned here. Positions,
 * parameters and notes are queued in `pendentes` until the next `rodar`, which forges them into
 * the input atom sequence, runs one block, then collects output MIDI and StateChanged notices and
 * appends the block's audio. Callers construct, check `carregado()`, queue events, then call
 * `rodar` or `rodarSegundos`. `uris` and `nomes` keep the URID table that the plug-in, the forge
 * and this host all share.
 */
#include "HospedeLv2.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstring>

// URIDs are handed out in order starting at 1: the first new URI is pushed, so `nomes.size()` is 1
// and `nomes[0]` holds it. LV2 reserves 0 as "no URID", and `desmapearC` relies on the same `urid
// - 1` indexing.
LV2_URID HospedeLv2::mapear (const char* uri)
{
    const auto it = uris.find (uri);
    if (it != uris.end())
        return it->second;
    nomes.emplace_back (uri);
    const auto urid = LV2_URID (nomes.size());
    uris.emplace (uri, urid);
    return urid;
}

LV2_URID HospedeLv2::mapearC (LV2_URID_Map_Handle h, const char* uri) { return static_cast<HospedeLv2*> (h)->mapear (uri); }

const char* HospedeLv2::desmapearC (LV2_URID_Unmap_Handle h, LV2_URID urid)
{
    auto* self = static_cast<HospedeLv2*> (h);
    // Answers null for 0 or for any URID this host never handed out.
    return urid >= 1 && urid <= self->nomes.size() ? self->nomes[urid - 1].c_str() : nullptr;
}

// If the plug-in is not found or does not instantiate, the constructor returns early, leaving
// `instancia` null and `mensagem` set, so `carregado()` reports false.
HospedeLv2::HospedeLv2 (const std::string& pasta, const std::string& uri, double t, int b)
    : taxa (t), bloco (b), uriPlugin (uri), blocoMaximo (b), taxaFloat (float (t))
{
    mapa = { this, &HospedeLv2::mapearC };
    desmapa = { this, &HospedeLv2::desmapearC };
    // The forge resolves atom types through this host's map, so `mapa` must be set before this
    // call.
    lv2_atom_forge_init (&forja, &mapa);

    mundo = lilv_world_new();
    // The bundle is a directory, so its file URI is given a trailing slash.
    LilvNode* bundle = lilv_new_file_uri (mundo, nullptr, (pasta + "/").c_str());
    lilv_world_load_bundle (mundo, bundle);
    lilv_node_free (bundle);
    LilvNode* uriNo = lilv_new_uri (mundo, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (mundo), uriNo);
    lilv_node_free (uriNo);
    if (plugin == nullptr)
    {
        mensagem = "plug-in not found in " + pasta;
        return;
    }

    // The options point at the members `blocoMaximo` and `taxaFloat`. Maximum and nominal block
    // length both report the block size, and the list ends with an all-zero entry.
    const LV2_Options_Option opcoes[] = {
        { LV2_OPTIONS_INSTANCE, 0, mapear (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), mapear (LV2_ATOM__Int), &blocoMaximo },
        { LV2_OPTIONS_INSTANCE, 0, mapear (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), mapear (LV2_ATOM__Int), &blocoMaximo },
        { LV2_OPTIONS_INSTANCE, 0, mapear ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), mapear (LV2_ATOM__Float), &taxaFloat },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature fMapa { LV2_URID__map, &mapa };
    const LV2_Feature fDesmapa { LV2_URID__unmap, &desmapa };
    const LV2_Feature fOpcoes { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (opcoes) };
    // boundedBlockLength promises that no run exceeds the maximum block length, which `rodar`
    // keeps by clamping to `bloco`.
    const LV2_Feature fLimitado { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* recursos[] = { &fMapa, &fDesmapa, &fOpcoes, &fLimitado, nullptr };

    instancia = lilv_plugin_instantiate (plugin, taxa, recursos);
    if (instancia == nullptr)
    {
        mensagem = "the plug-in did not instantiate";
        return;
    }

    // 8192 64-bit words give 64 KiB per atom port, stored as uint64_t so atoms stay 8-byte
    // aligned. The audio buffers hold exactly one block.
    entrada.assign (8192, 0);
    saida.assign (8192, 0);
    bufE.assign (size_t (bloco), 0.0f);
    bufD.assign (size_t (bloco), 0.0f);
    const auto porta = [&] (const char* simbolo) {
        LilvNode* s = lilv_new_string (mundo, simbolo);
        const LilvPort* p = lilv_plugin_get_port_by_symbol (plugin, s);
        lilv_node_free (s);
        // A symbol the plug-in lacks yields UINT32_MAX instead of an index.
        return p == nullptr ? UINT32_MAX : lilv_port_get_index (plugin, p);
    };
    lilv_instance_connect_port (instancia, porta ("audio_out_1"), bufE.data());
    lilv_instance_connect_port (instancia, porta ("audio_out_2"), bufD.data());
    lilv_instance_connect_port (instancia, porta ("in"), entrada.data());
    lilv_instance_connect_port (instancia, porta ("out"), saida.data());
    lilv_instance_connect_port (instancia, porta ("latency"), &latencia);
    lilv_instance_connect_port (instancia, porta ("freeWheeling"), &rodaLivre);
    // `ligado` starts at 1, so the enabled port reads as on from the first run.
    lilv_instance_connect_port (instancia, porta ("enabled"), &ligado);
    lilv_instance_activate (instancia);
}

HospedeLv2::~HospedeLv2()
{
    // A host that never instantiated still owns the lilv world, which is freed in every case.
    if (instancia != nullptr)
    {
        lilv_instance_deactivate (instancia);
        lilv_instance_free (instancia);
    }
    lilv_world_free (mundo);
}

void HospedeLv2::posicao (const Posicao& posicao)
{
    Pendente p;
    p.tipo = Pendente::Tempo;
    p.posicao = posicao;
    pendentes.push_back (p);
}

// Sends speed 1 or 0, beat and tempo, leaving bar, barBeat and frame empty, with the default 4/4.
void HospedeLv2::posicao (bool tocando, double batida, double bpm)
{
    Posicao p;
    p.velocidade = tocando ? 1.0f : 0.0f;
    p.batida = batida;
    p.bpm = float (bpm);
    posicao (p);
}

void HospedeLv2::parametro (const std::string& id, float valor)
{
    Pendente p;
    p.tipo = Pendente::Parametro;
    p.id = id;
    p.valor = valor;
    pendentes.push_back (p);
}

void HospedeLv2::nota (int frame, int n, int velocidade)
{
    Pendente p;
    p.tipo = Pendente::Nota;
    p.frame = frame;
    p.nota = n;
    p.velocidade = velocidade;
    pendentes.push_back (p);
}

void HospedeLv2::rodar (int amostras)
{
    // A negative request, which is the default, or one over the block size runs a full block. For
    // example, rodar(700) with blocks of 512 runs 512 samples.
    const int n = amostras < 0 || amostras > bloco ? bloco : amostras;
    // The forge capacity is given in bytes: 8192 words × 8 = 65536.
    lv2_atom_forge_set_buffer (&forja, reinterpret_cast<uint8_t*> (entrada.data()), entrada.size() * 8);
    LV2_Atom_Forge_Frame sequencia;
    // Events are written in the order they were queued. Positions and parameters sit at frame 0,
    // notes at their own frame.
    lv2_atom_forge_sequence_head (&forja, &sequencia, 0);
    for (const auto& p : pendentes)
    {
        LV2_Atom_Forge_Frame objeto;
        if (p.tipo == Pendente::Tempo)
        {
            const auto& t = p.posicao;
            lv2_atom_forge_frame_time (&forja, 0);
            lv2_atom_forge_object (&forja, &objeto, 0, mapear (LV2_TIME__Position));
            if (t.quadro)
            {
                lv2_atom_forge_key (&forja, mapear (LV2_TIME__frame));
                lv2_atom_forge_long (&forja, *t.quadro);
            }
            lv2_atom_forge_key (&forja, mapear (LV2_TIME__speed));
            lv2_atom_forge_float (&forja, t.velocidade);
            if (t.compasso)
            {
                lv2_atom_forge_key (&forja, mapear (LV2_TIME__bar));
                lv2_atom_forge_long (&forja, *t.compasso);
            }
            if (t.batidaNoCompasso)
            {
                lv2_atom_forge_key (&forja, mapear (LV2_TIME__barBeat));
                lv2_atom_forge_float (&forja, *t.batidaNoCompasso);
            }
            if (t.batida)
            {
                lv2_atom_forge_key (&forja, mapear (LV2_TIME__beat));
                lv2_atom_forge_double (&forja, *t.batida);
            }
            lv2_atom_forge_key (&forja, mapear (LV2_TIME__beatUnit));
            lv2_atom_forge_int (&forja, t.unidade);
            lv2_atom_forge_key (&forja, mapear (LV2_TIME__beatsPerBar));
            lv2_atom_forge_float (&forja, t.batidasPorCompasso);
            lv2_atom_forge_key (&forja, mapear (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forja, t.bpm);
            lv2_atom_forge_pop (&forja, &objeto);
        }
        else if (p.tipo == Pendente::Parametro)
        {
            lv2_atom_forge_frame_time (&forja, 0);
            lv2_atom_forge_object (&forja, &objeto, 0, mapear (LV2_PATCH__Set));
            lv2_atom_forge_key (&forja, mapear (LV2_PATCH__property));
            // The property URI is the plug-in URI, a colon, then the id, so "baixo" maps to
            // "<plugin uri>:baixo".
            lv2_atom_forge_urid (&forja, mapear ((uriPlugin + ":" + p.id).c_str()));
            lv2_atom_forge_key (&forja, mapear (LV2_PATCH__value));
            lv2_atom_forge_float (&forja, p.valor);
            lv2_atom_forge_pop (&forja, &objeto);
        }
        else
        {
            // Velocity 0 becomes a note-off (0x80); anything else becomes a note-on (0x90), both
            // on channel 1.
            const uint8_t mensagemMidi[3] = { uint8_t (p.velocidade > 0 ? 0x90 : 0x80), uint8_t (p.nota), uint8_t (p.velocidade) };
            lv2_atom_forge_frame_time (&forja, p.frame);
            lv2_atom_forge_atom (&forja, 3, mapear (LV2_MIDI__MidiEvent));
            lv2_atom_forge_write (&forja, mensagemMidi, 3);
        }
    }
    lv2_atom_forge_pop (&forja, &sequencia);
    // Clearing the queue means each queued event reaches exactly one block.
    pendentes.clear();

    auto* saidaAtom = reinterpret_cast<LV2_Atom*> (saida.data());
    // The output port starts as a Chunk spanning the whole buffer, telling the plug-in how much
    // space it may fill with its sequence.
    saidaAtom->type = mapear (LV2_ATOM__Chunk);
    saidaAtom->size = uint32_t (saida.size() * 8 - sizeof (LV2_Atom));

    lilv_instance_run (instancia, uint32_t (n));

    // The output sequence: MIDI events at their frames in this block.
    const auto* sequenciaSaida = reinterpret_cast<const LV2_Atom_Sequence*> (saida.data());
    // If the plug-in wrote no sequence, the block yields no MIDI and no notices.
    if (sequenciaSaida->atom.type == mapear (LV2_ATOM__Sequence))
    {
        LV2_ATOM_SEQUENCE_FOREACH (sequenciaSaida, ev)
        {
            if (ev->body.type == mapear (LV2_ATOM__Object) || ev->body.type == mapear (LV2_ATOM__Blank))
            {
                const auto* objeto = reinterpret_cast<const LV2_Atom_Object*> (&ev->body);
                estadoMudou += objeto->body.otype == mapear (LV2_STATE__StateChanged) ? 1 : 0;
            }
            if (ev->body.type != mapear (LV2_MIDI__MidiEvent))
                continue;
            // Events outside the block, or not 3 bytes long, are counted but still recorded,
            // copying at most 3 bytes.
            if (ev->time.frames < 0 || ev->time.frames >= n || ev->body.size != 3)
                ++foraDoBloco;
            // The sample is absolute: `esquerda` still holds only the earlier blocks. In the third
            // block of 512, frame 10 becomes 1024 + 10 = 1034.
            MidiSaida m { int64_t (esquerda.size()) + ev->time.frames, {} };
            std::memcpy (m.bytes, LV2_ATOM_BODY_CONST (&ev->body), std::min<uint32_t> (3, ev->body.size));
            midiSaida.push_back (m);
        }
    }

    // Only the `n` samples actually run are appended, so a short block leaves no stale tail.
    esquerda.insert (esquerda.end(), bufE.begin(), bufE.begin() + n);
    direita.insert (direita.end(), bufD.begin(), bufD.begin() + n);
}

// Returns false when nothing is loaded or the plug-in has no state restore function.
bool HospedeLv2::restaurar (const std::string& chave, const std::string& texto)
{
    if (instancia == nullptr)
        return false;
    const auto* estado = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instancia, LV2_STATE__interface));
    if (estado == nullptr || estado->restore == nullptr)
        return false;
    struct Valor
    {
        HospedeLv2* host;
        LV2_URID chave;
        const std::string* texto;
    } valor { this, mapear (chave.c_str()), &texto };
    // The retrieve callback knows only the one key; any other key gets null, which the plug-in
    // sees as a missing property. The size counts the terminating NUL.
    const auto buscar = [] (LV2_State_Handle h, uint32_t k, size_t* tamanho, uint32_t* tipo, uint32_t* flags) -> const void* {
        const auto* v = static_cast<const Valor*> (h);
        if (k != v->chave)
            return nullptr;
        *tamanho = v->texto->size() + 1;
        *tipo = v->host->mapear (LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return v->texto->c_str();
    };
    // Only the URID map is offered to the restore call.
    const LV2_Feature fMapa { LV2_URID__map, &mapa };
    const LV2_Feature* recursos[] = { &fMapa, nullptr };
    return estado->restore (lilv_instance_get_handle (instancia), buscar, &valor, 0, recursos) == LV2_STATE_SUCCESS;
}

void HospedeLv2::rodarSegundos (double segundos)
{
    // Runs whole blocks only, rounding down: 14 s at 48000 Hz in blocks of 512 is 1312.5, so 1312
    // blocks (671744 samples, about 13.995 s).
    for (int n = int (segundos * taxa / bloco); n > 0; --n)
        rodar();
}
