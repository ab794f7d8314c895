#include "RelogioMidi.h"

#include <algorithm>
#include <cmath>

namespace relogio_midi
{
namespace
{
Mensagem mensagem (int quadro, uint8_t a)
{
    Mensagem m;
    m.quadro = quadro;
    m.bytes[0] = a;
    m.tamanho = 1;
    return m;
}
} // namespace

int Gerador::bloco (bool tocando, double ppq, double tempo, int n, double taxa, Mensagem* saida, int maximo)
{
    int escritas = 0;
    const auto escrever = [&] (const Mensagem& m) {
        if (escritas < maximo)
            saida[escritas++] = m;
    };
    if (! (std::isfinite (ppq) && std::isfinite (tempo) && tempo > 0.0 && taxa > 0.0) || n < 0)
        return 0;

    if (! tocando)
    {
        if (tocava)
            escrever (mensagem (0, PARA));
        tocava = false;
        return escritas;
    }

    const double porQuadro = tempo / 60.0 / taxa;
    // A start, or a jump while playing of more than half a tick and of more than two blocks (a block the
    // sender missed only makes its ticks late, sent at once at the start of the next): say where, then go on
    // from there.
    const double salto = std::max (0.5 / TIQUES_POR_SEMINIMA, 2.0 * double (n) * porQuadro);
    if (! tocava || std::abs (ppq - ppqEsperado) > salto)
    {
        if (tocava)
            escrever (mensagem (0, PARA));
        if (ppq <= 0.0)
        {
            escrever (mensagem (0, INICIO));
            proximo = 0;
        }
        else
        {
            const auto semicolcheia = int64_t (std::ceil (ppq * 4.0 - 1e-9));
            const auto valor = std::min<int64_t> (semicolcheia, 16383);
            Mensagem m;
            m.bytes[0] = POSICAO;
            m.bytes[1] = uint8_t (valor & 0x7f);
            m.bytes[2] = uint8_t ((valor >> 7) & 0x7f);
            m.tamanho = 3;
            escrever (m);
            escrever (mensagem (0, CONTINUA));
            proximo = semicolcheia * (TIQUES_POR_SEMINIMA / 4);
        }
    }

    for (;; ++proximo)
    {
        const double alvo = double (proximo) / TIQUES_POR_SEMINIMA;
        const double quadro = std::ceil ((alvo - ppq) / porQuadro - 1e-6);
        if (quadro >= double (n))
            break;
        escrever (mensagem (int (std::max (0.0, quadro)), TIQUE));
    }
    tocava = true;
    ppqEsperado = ppq + double (n) * porQuadro;
    return escritas;
}

void Seguidor::receber (const uint8_t* bytes, int tamanho, int64_t quadro)
{
    if (tamanho < 1)
        return;
    switch (bytes[0])
    {
        case INICIO:
            estado.posicaoParada = 0;
            esperandoPrimeiro = true;
            break;
        case CONTINUA: esperandoPrimeiro = true; break;
        case PARA:
            if (estado.tocando)
                estado.posicaoParada = estado.posicaoBase + (contagem - estado.contagemBase);
            estado.tocando = false;
            esperandoPrimeiro = false;
            break;
        case POSICAO:
            if (tamanho >= 3 && ! estado.tocando)
                estado.posicaoParada = int64_t ((bytes[1] & 0x7f) | ((bytes[2] & 0x7f) << 7)) * (TIQUES_POR_SEMINIMA / 4);
            break;
        case TIQUE:
        {
            // After a silence of more than three ticks the old ones say nothing of the tempo now.
            if (preenchidos > 0 && estado.quadrosPorTique > 0.0
                && double (quadro - quadros[contagem % JANELA]) > 3.0 * estado.quadrosPorTique)
                preenchidos = 0;
            ++contagem;
            const int i = int (contagem % JANELA);
            quadros[i] = quadro;
            contagens[i] = contagem;
            preenchidos = std::min (preenchidos + 1, JANELA);
            ajustar();
            estado.ultimaContagem = contagem;
            if (esperandoPrimeiro)
            {
                esperandoPrimeiro = false;
                estado.tocando = true;
                estado.contagemBase = contagem;
                estado.posicaoBase = estado.posicaoParada;
            }
            break;
        }
        default: break;
    }
}

// Least squares of frame against tick count over the window; with one tick, the last slope (or 120 BPM at
// 48 kHz) through it.
void Seguidor::ajustar()
{
    if (preenchidos < 2)
    {
        if (estado.quadrosPorTique <= 0.0)
            estado.quadrosPorTique = 1000.0;
        estado.origem = double (quadros[contagem % JANELA]) - estado.quadrosPorTique * double (contagem);
        return;
    }
    // Relative to the newest tick, so that the sums stay small.
    const int64_t c0 = contagem, q0 = quadros[contagem % JANELA];
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (int k = 0; k < preenchidos; ++k)
    {
        const int i = int ((contagem - k) % JANELA);
        const double x = double (contagens[i] - c0), y = double (quadros[i] - q0);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = double (preenchidos);
    const double d = n * sxx - sx * sx;
    if (d <= 0.0)
        return;
    const double a = (n * sxy - sx * sy) / d;
    if (! (a > 0.0))
        return;
    const double b = (sy - a * sx) / n; // the fitted frame of the newest tick, relative to q0
    // A tick a quarter of a tick away from the line: the tempo jumped, start again from the last two.
    if (preenchidos > 2 && std::abs (b) > 0.25 * a)
    {
        preenchidos = 2;
        ajustar();
        return;
    }
    estado.quadrosPorTique = a;
    estado.origem = double (q0) + b - a * double (c0);
}

double Seguidor::Instantaneo::ppq (int64_t quadro) const
{
    if (! tocando || quadrosPorTique <= 0.0)
        return double (posicaoParada) / TIQUES_POR_SEMINIMA;
    double c = (double (quadro) - origem) / quadrosPorTique;
    c = std::min (c, double (ultimaContagem + FOLGA));
    return (double (posicaoBase) + c - double (contagemBase)) / TIQUES_POR_SEMINIMA;
}

double Seguidor::Instantaneo::tempo (double taxa) const
{
    return quadrosPorTique > 0.0 ? 60.0 * taxa / (quadrosPorTique * TIQUES_POR_SEMINIMA) : 0.0;
}
} // namespace relogio_midi
