#pragma once

#include "Parametros.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quibador
{
// MIDI learn: control changes (channel, number) that drive parameters. The table is read by the audio
// thread and written by either thread, one lock-free byte per controller; a controller drives one
// parameter, and a parameter is driven by one controller. The values a controller gave are handed to the
// message thread one mailbox per parameter (the newest value wins), for the host to be told.
class ControlesMidi
{
public:
    static constexpr int CANAIS = 16, NUMEROS = 128;

    ControlesMidi();

    struct Mapeamento
    {
        int canal;  // 0..15
        int numero; // 0..127
        int parametro;
        bool operator== (const Mapeamento& o) const { return canal == o.canal && numero == o.numero && parametro == o.parametro; }
    };

    // Message thread. The next control change will drive `parametro` (a request replaces the one before);
    // -1 cancels the request.
    void aprender (int parametro);
    int aprendendo() const;
    // Maps a controller (moving it off any parameter it drove, and the parameter off any other controller).
    void mapear (int canal, int numero, int parametro);
    void esquecer (int parametro);
    void esquecerTudo();
    // The controller that drives a parameter, or {-1, -1, parametro}.
    Mapeamento de (int parametro) const;
    // Every mapping, by channel then number.
    std::vector<Mapeamento> lista() const;

    // The saved form: "canal:numero:id;" per mapping, channel 1..16, the parameter by its id; empty when
    // nothing is mapped. Reading replaces the mappings with the entries that are sound (the rest are
    // skipped); returns whether all of them were.
    std::string texto() const;
    bool lerTexto (const std::string& texto);

    // Audio thread: one raw MIDI message. A control change that is being learned or is mapped is taken
    // (returns true) with the parameter it drives and the parameter's new value (0..1); everything else,
    // including a control change with a data byte out of range, is left alone.
    struct Mudanca
    {
        int parametro = -1;
        float valor = 0.0f;
        bool aprendido = false; // this message made the mapping
        int canal = 0, numero = 0;
    };
    bool ler (const uint8_t* bytes, int tamanho, Mudanca& mudanca);

    // A controller value as the parameter's value: a knob 0..127 over 0..1, a selector's n choices in n
    // equal bands of the controller's range.
    static float valorDoControle (int parametro, int valor);

    // Audio thread posts the value a controller gave; message thread takes it (once).
    void postar (int parametro, float valor);
    bool retirar (int parametro, float& valor);

private:
    std::atomic<int8_t> mapa[CANAIS * NUMEROS];
    std::atomic<int32_t> pedido { -1 };
    std::atomic<float> caixa[NUM_PARAMS];
    std::atomic<bool> cheia[NUM_PARAMS];

    void soltar (int parametro);

    static_assert (NUM_PARAMS < 127, "a parameter's index fits a byte");
};
} // namespace quibador
