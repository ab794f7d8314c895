#include "Partitura.h"

#include "../engine/Padroes.h"
#include "../theory/Escalas.h"
#include "../theory/Seletor.h"

namespace quibador
{
const char* const Partitura::NOMES[NUM_PARTES_MIDI] = { "BATERIA", "BAIXO", "ARPEJO", "MELODIA", "PAD" };
// Drums on General MIDI's percussion channel; the tonal parts on 2 to 5.
const int Partitura::CANAIS[NUM_PARTES_MIDI] = { 10, 2, 3, 4, 5 };
// General MIDI programs close to each voice, so that a General MIDI player sounds sensible: synth bass 1,
// sawtooth lead, square lead, new-age pad (none for the drums).
const int Partitura::PROGRAMAS[NUM_PARTES_MIDI] = { -1, 38, 81, 80, 88 };

Partitura::Partitura (double bpm_, double taxa_) : bpm (bpm_), taxa (taxa_)
{
    for (int p = 0; p < NUM_PARTES_MIDI; ++p)
    {
        faixas[size_t (p)].nome = NOMES[p];
        faixas[size_t (p)].canal = CANAIS[p];
        faixas[size_t (p)].programa = PROGRAMAS[p];
        soando[size_t (p)].fill (-1);
    }
}

void Partitura::nota (int parte, int nota, int velocidade, int64_t amostra)
{
    if (parte < 0 || parte >= NUM_PARTES_MIDI || nota < 0 || nota > 127)
        return;
    auto& faixa = faixas[size_t (parte)];
    auto& aberta = soando[size_t (parte)][size_t (nota)];
    const int64_t tick = ArquivoMidi::tickDaAmostra (amostra, bpm, taxa);
    if (aberta >= 0)
    {
        // An end, or a start on a pitch still sounding: the sounding note ends here.
        faixa.notas[size_t (aberta)].fim = tick;
        aberta = -1;
    }
    if (velocidade > 0)
    {
        aberta = int32_t (faixa.notas.size());
        faixa.notas.push_back ({ tick, ArquivoMidi::SOANDO, nota, velocidade });
    }
}

int Partitura::notas (int parte) const
{
    return parte >= 0 && parte < NUM_PARTES_MIDI ? int (faixas[size_t (parte)].notas.size()) : 0;
}

ArquivoMidi Partitura::arquivo (int compassos, float key, float scale, float progressao, float arranjo) const
{
    ArquivoMidi arquivo;
    arquivo.bpm = bpm;
    arquivo.tom = indiceSeletor (key, 12);
    const Escala& escala = ESCALAS[indiceSeletor (scale, NUM_ESCALAS)];
    arquivo.menor = escala.intervalos[2] == 3;
    arquivo.fim = int64_t (compassos) * ArquivoMidi::TICKS_POR_COMPASSO;

    // Each bar's chord and, in the song, each section's first bar, as the sequencer plays them.
    const Progressao& progressaoAtual = PROGRESSOES[indiceSeletor (progressao, NUM_PROGRESSOES)];
    int secaoAnterior = -1;
    for (int b = 0; b < compassos; ++b)
    {
        const int64_t tick = int64_t (b) * ArquivoMidi::TICKS_POR_COMPASSO;
        if (arranjoFaixa (arranjo))
        {
            const int secao = secaoDoCompasso (b % 32);
            if (secao != secaoAnterior)
                arquivo.marcadores.push_back ({ tick, SECOES[secao].nome });
            secaoAnterior = secao;
        }
        char nome[16], romano[16];
        nomeAcorde (progressaoAtual.graus[b % 4], arquivo.tom, escala, nome, romano);
        arquivo.acordes.push_back ({ tick, nome });
    }

    for (const auto& faixa : faixas)
        arquivo.faixas.push_back (faixa);
    return arquivo;
}
} // namespace quibador
