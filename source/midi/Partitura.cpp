#include "Partitura.h"

#include "../engine/Padroes.h"
#include "../theory/Escalas.h"
#include "../theory/Seletor.h"

namespace quibador
{
const char* const Partitura::NOMES[NUM_FAIXAS] = { "BATERIA", "BAIXO", "ARPEJO", "MELODIA", "PAD" };
// General MIDI programs close to each voice, so that a General MIDI player sounds sensible: synth bass 1,
// sawtooth lead, square lead, new-age pad (none for the drums, on the percussion channel).
const int Partitura::PROGRAMAS[NUM_FAIXAS] = { -1, 38, 81, 80, 88 };

Partitura::Faixa Partitura::faixaDe (Parte parte)
{
    switch (parte)
    {
        case PARTE_BAIXO: return FAIXA_BAIXO;
        case PARTE_ARPEJO: return FAIXA_ARPEJO;
        case PARTE_MELODIA: return FAIXA_MELODIA;
        case PARTE_PAD: return FAIXA_PAD;
        case PARTE_BUMBO:
        case PARTE_CAIXA:
        case PARTE_CHIMBAL:
        case NUM_PARTES: break;
    }
    return FAIXA_BATERIA;
}

Partitura::Partitura (double bpm_, double taxa_) : bpm (bpm_), taxa (taxa_)
{
    for (int f = 0; f < NUM_FAIXAS; ++f)
    {
        faixas[size_t (f)].nome = NOMES[f];
        faixas[size_t (f)].programa = PROGRAMAS[f];
    }
    for (int p = 0; p < NUM_PARTES; ++p)
    {
        faixas[size_t (faixaDe (Parte (p)))].canal = CANAIS_PARTES[p];
        soando[size_t (p)].fill (-1);
    }
}

void Partitura::ler (const ListaNotas& notas, int64_t inicioBloco)
{
    for (const auto& evento : notas)
        nota (evento, inicioBloco + evento.amostra);
    for (int i = 0; i < notas.numMudancas(); ++i)
    {
        const auto tick = ArquivoMidi::tickDaAmostra (inicioBloco + notas.mudanca (i).amostra, bpm, taxa);
        // Two settings at one tick (a bar's and the left hand's): the last one is what sounds.
        if (! acordes.empty() && acordes.back().first == tick)
            acordes.back().second = notas.mudanca (i).grau;
        else
            acordes.push_back ({ tick, notas.mudanca (i).grau });
    }
}

void Partitura::nota (const EventoNota& evento, int64_t amostra)
{
    if (evento.parte >= NUM_PARTES)
        return;
    auto& faixa = faixas[size_t (faixaDe (evento.parte))];
    auto& aberta = soando[size_t (evento.parte)][evento.voz & 3u];
    const int64_t tick = ArquivoMidi::tickDaAmostra (amostra, bpm, taxa);
    if (aberta >= 0)
    {
        // An end, or a start on a voice still sounding: the sounding note ends here.
        faixa.notas[size_t (aberta)].fim = tick;
        aberta = -1;
    }
    if (evento.liga)
    {
        aberta = int32_t (faixa.notas.size());
        faixa.notas.push_back ({ tick, ArquivoMidi::SOANDO, evento.nota, evento.velocidade });
    }
}

int Partitura::notas (Faixa faixa) const
{
    return faixa >= 0 && faixa < NUM_FAIXAS ? int (faixas[size_t (faixa)].notas.size()) : 0;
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
    const bool tocados = ! acordes.empty();
    if (tocados)
        for (const auto& [tick, grau] : acordes)
            if (tick < arquivo.fim)
            {
                char nome[16], romano[16];
                nomeAcorde (grau, arquivo.tom, escala, nome, romano);
                arquivo.acordes.push_back ({ tick, nome });
            }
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
        if (tocados)
            continue;
        char nome[16], romano[16];
        nomeAcorde (progressaoAtual.graus[b % 4], arquivo.tom, escala, nome, romano);
        arquivo.acordes.push_back ({ tick, nome });
    }

    for (const auto& faixa : faixas)
        arquivo.faixas.push_back (faixa);
    return arquivo;
}
} // namespace quibador
