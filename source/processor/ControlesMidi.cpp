/*
 * Keeps the MIDI-learn table as 16 × 128 atomic bytes, where cell channel*128+number holds the
 * index of the parameter it drives or -1. The message thread maps, clears and saves cells through
 * soltar and mapear. On the audio thread, ler reads one cell per control change and can also
 * complete a pending learn request. Values taken there go back through postar and retirar, a
 * one-slot mailbox per parameter.
 */
#include "ControlesMidi.h"

#include "../theory/Seletor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quibador
{
ControlesMidi::ControlesMidi()
{
    // -1 is the only mark for a free controller, since every value from 0 to NUM_PARAMS-1 is a
    // parameter index.
    for (auto& m : mapa)
        m.store (-1, std::memory_order_relaxed);
    for (int i = 0; i < NUM_PARAMS; ++i)
    {
        caixa[i].store (0.0f, std::memory_order_relaxed);
        cheia[i].store (false, std::memory_order_relaxed);
    }
}

void ControlesMidi::aprender (int parametro)
{
    // An index outside the parameter range becomes a cancel instead of a request that ler would
    // reject.
    pedido.store (parametro >= 0 && parametro < NUM_PARAMS ? parametro : -1);
}

int ControlesMidi::aprendendo() const
{
    return pedido.load();
}

void ControlesMidi::soltar (int parametro)
{
    // Clears every cell that drives the parameter, so that a single store afterwards leaves it
    // with exactly one controller.
    for (auto& m : mapa)
        if (m.load (std::memory_order_relaxed) == parametro)
            m.store (-1, std::memory_order_relaxed);
}

void ControlesMidi::mapear (int canal, int numero, int parametro)
{
    if (canal < 0 || canal >= CANAIS || numero < 0 || numero >= NUMEROS || parametro < 0 || parametro >= NUM_PARAMS)
        return;
    // Freeing the parameter first keeps one controller per parameter. The store then overwrites
    // whatever this controller drove, which moves the controller off its old parameter.
    soltar (parametro);
    mapa[canal * NUMEROS + numero].store (int8_t (parametro));
}

void ControlesMidi::esquecer (int parametro)
{
    soltar (parametro);
    if (pedido.load() == parametro)
        pedido.store (-1);
}

void ControlesMidi::esquecerTudo()
{
    for (auto& m : mapa)
        m.store (-1, std::memory_order_relaxed);
    pedido.store (-1);
}

ControlesMidi::Mapeamento ControlesMidi::de (int parametro) const
{
    // Scans all 2048 cells, splitting k back into channel and number: for example, k = 300 gives
    // channel 2, number 44.
    for (int k = 0; k < CANAIS * NUMEROS; ++k)
        if (mapa[k].load (std::memory_order_relaxed) == parametro)
            return { k / NUMEROS, k % NUMEROS, parametro };
    return { -1, -1, parametro };
}

std::vector<ControlesMidi::Mapeamento> ControlesMidi::lista() const
{
    std::vector<Mapeamento> l;
    // Scanning k upward gives the channel-then-number order.
    for (int k = 0; k < CANAIS * NUMEROS; ++k)
        if (const int p = mapa[k].load (std::memory_order_relaxed); p >= 0)
            l.push_back ({ k / NUMEROS, k % NUMEROS, p });
    return l;
}

std::string ControlesMidi::texto() const
{
    std::string t;
    for (const auto& m : lista())
        t += std::to_string (m.canal + 1) + ":" + std::to_string (m.numero) + ":" + PARAMS[m.parametro].id + ";";
    return t;
}

namespace
{
// A whole decimal number in [minimo, maximo], digits only.
bool numero (const std::string& s, int minimo, int maximo, int& valor)
{
    // Allowing at most three digits keeps atoi far from overflow. Leading zeros such as "016" are
    // accepted.
    if (s.empty() || s.size() > 3 || s.find_first_not_of ("0123456789") != std::string::npos)
        return false;
    valor = std::atoi (s.c_str());
    return valor >= minimo && valor <= maximo;
}
} // namespace

bool ControlesMidi::lerTexto (const std::string& t)
{
    // Reading starts from an empty table, so a mapping missing from the text ends up unmapped.
    esquecerTudo();
    bool tudoBom = true;
    size_t inicio = 0;
    while (inicio < t.size())
    {
        // A missing final ';' still yields the last entry, and the empty pieces from ";;" are
        // skipped without counting as errors.
        size_t fim = t.find (';', inicio);
        if (fim == std::string::npos)
            fim = t.size();
        const auto entrada = t.substr (inicio, fim - inicio);
        inicio = fim + 1;
        if (entrada.empty())
            continue;

        const auto a = entrada.find (':');
        // b stays npos when there is no first colon. Everything after the second colon, colons
        // included, is compared as the id.
        const auto b = a == std::string::npos ? a : entrada.find (':', a + 1);
        int canal = 0, cc = 0, parametro = -1;
        if (b != std::string::npos && numero (entrada.substr (0, a), 1, CANAIS, canal)
            && numero (entrada.substr (a + 1, b - a - 1), 0, NUMEROS - 1, cc))
        {
            const auto id = entrada.substr (b + 1);
            for (const auto& p : PARAMS)
                if (id == p.id)
                    parametro = p.indice;
        }
        // A controller already taken, or a parameter already driven, keeps its first entry.
        if (parametro < 0 || mapa[(canal - 1) * NUMEROS + cc].load() >= 0 || de (parametro).canal >= 0)
        {
            // A rejected entry marks the whole text as not sound, but the entries after it are
            // still read.
            tudoBom = false;
            continue;
        }
        mapear (canal - 1, cc, parametro);
    }
    return tudoBom;
}

float ControlesMidi::valorDoControle (int parametro, int valor)
{
    const int n = PARAMS[parametro].opcoes;
    if (n <= 1)
        return float (valor) / 127.0f;
    // With three choices: values 0–42 give index 0, 43–85 give 1, and 86–127 give 2 (127*3/128 =
    // 2).
    const int indice = std::min (n - 1, valor * n / NUMEROS);
    return valorSeletor (indice, n);
}

bool ControlesMidi::ler (const uint8_t* bytes, int tamanho, Mudanca& mudanca)
{
    // Status bytes 0xB0..0xBF are a control change on any channel. A data byte with its top bit
    // set is not data, so the message is left alone.
    if (tamanho < 3 || (bytes[0] & 0xf0) != 0xb0 || (bytes[1] & 0x80) != 0 || (bytes[2] & 0x80) != 0)
        return false;
    const int canal = bytes[0] & 0x0f, cc = bytes[1], valor = bytes[2];
    auto& celula = mapa[canal * NUMEROS + cc];
    int parametro = celula.load (std::memory_order_relaxed);
    mudanca.aprendido = false;
    // The relaxed load is only a cheap test. The exchange then claims the request, so only one
    // message can complete it.
    if (pedido.load (std::memory_order_relaxed) >= 0)
    {
        const int novo = pedido.exchange (-1);
        if (novo >= 0 && novo < NUM_PARAMS)
        {
            // Same order as mapear: the learned parameter leaves any other controller, then this
            // cell takes it, replacing what the cell drove.
            soltar (novo);
            celula.store (int8_t (novo), std::memory_order_relaxed);
            parametro = novo;
            mudanca.aprendido = true;
        }
    }
    // Rejects both a free cell and any stored byte outside the parameter range.
    if (parametro < 0 || parametro >= NUM_PARAMS)
        return false;
    mudanca.parametro = parametro;
    mudanca.valor = valorDoControle (parametro, valor);
    mudanca.canal = canal;
    mudanca.numero = cc;
    return true;
}

void ControlesMidi::postar (int parametro, float valor)
{
    caixa[parametro].store (valor, std::memory_order_relaxed);
    // The release store on the flag publishes the value stored just before it. A second post
    // before retirar overwrites the first.
    cheia[parametro].store (true, std::memory_order_release);
}

bool ControlesMidi::retirar (int parametro, float& valor)
{
    // The acquire pairs with postar's release, and exchanging the flag to false means each post is
    // taken at most once.
    if (! cheia[parametro].exchange (false, std::memory_order_acquire))
        return false;
    valor = caixa[parametro].load (std::memory_order_relaxed);
    return true;
}
} // namespace quibador
