#include "Dsp.h"
#include "Padroes.h"
#include "Quibador.h"

#include "../theory/Escalas.h"
#include "../theory/Ima.h"
#include "../theory/Seletor.h"

#include <algorithm>
#include <cmath>

namespace quibador
{
void Quibador::clock (double ppq)
{
    // A jump back, or forward by more than half a quarter, realigns without playing what was skipped.
    const bool salto = ppq < ultimoPpq - 0.000001 || ppq > ultimoPpq + 0.5;
    if (salto || proximoPasso < 0)
        proximoPasso = std::max<int64_t> (0, int64_t (std::ceil (4.0 * ppq - 0.000000001)));
    ultimoPpq = ppq;

    // Pre-roll: the song starts at position 0.
    if (ppq < 0.0)
        return;
    rodando = true;

    for (auto* voz : { &vozBaixo, &vozArpejo, &vozMelodia })
    {
        if (voz->fim >= 0.0 && ppq >= voz->fim)
        {
            voz->gate = false;
            voz->fim = -1.0;
        }
    }

    while (double (proximoPasso) * 0.25 <= ppq + 0.000000001)
    {
        passo (proximoPasso);
        ++proximoPasso;
    }
}

void Quibador::tocarNota (Voz& voz, float nota, double fim)
{
    voz.nota = voz.alvo = nota;
    voz.envFiltro = 1.0f;
    voz.tempo = 0.0f;
    voz.gate = true;
    voz.ligada = false;
    voz.fim = fim;
}

void Quibador::passo (int64_t n)
{
    const int pos = int (n % 16);
    const double t = double (n) / 4.0;
    const int k = indiceSeletor (key, 12);
    const Escala& escala = ESCALAS[indiceSeletor (scale, NUM_ESCALAS)];

    // 1. Bar
    passoAtual = pos;
    if (compasso != int32_t (n / 16))
    {
        compasso = int32_t (n / 16);
        novoCompasso();
    }

    // 2. Glitch roll
    if (glitch > 0.01f)
    {
        const float u = hashPasso (n, 2654435761u, 24600u);
        glitchAtivo = 0.6f * glitch > u;
        if (glitchAtivo)
        {
            const float divisao = 0.15f * glitch > u ? 16.0f : 8.0f;
            const int32_t l = std::max (int32_t ((60.0f / bpm) / divisao * sampleRate), int32_t (64));
            const uint64_t tamanho = capturaE.size();
            tamanhoRepeticao = l;
            inicioRepeticao = (posCaptura + tamanho - uint64_t (l)) % tamanho;
            posRepeticao = 0;
        }
    }
    else
    {
        glitchAtivo = false;
    }

    // 3. Drums
    if (tocaBateria)
    {
        const Bateria& b = BATERIAS[indiceSeletor (ritmoBateria, NUM_BATERIAS)];
        if (b.bumbo[pos] != '.')
        {
            bumboT = 0.0f;
            bumboFase = 0.0f;
            bumboVel = b.bumbo[pos] == 'X' ? 1.0f : 0.85f;
            ++contBumbo;
        }
        float nivel = b.caixa[pos] == '.' ? 0.0f : 0.9f;
        if (virada && pos >= 12)
            nivel = 0.45f + 0.18f * float (pos - 12);
        if (nivel > 0.0f)
        {
            caixaT = 0.0f;
            caixaFase = 0.0f;
            caixaVel = nivel;
            ++contCaixa;
        }
        if (b.chimbal[pos] == 'o')
        {
            chimbalT = 0.0f;
            chimbalDecai = 0.22f;
            chimbalVel = 0.8f;
        }
        else if (b.chimbal[pos] == 'x')
        {
            chimbalT = 0.0f;
            chimbalDecai = 0.035f;
            chimbalVel = pos % 4 == 0 ? 0.9f : 0.6f;
        }
    }

    // 4. Bass
    if (tocaBaixo)
    {
        const char* linha = RITMOS_BAIXO[indiceSeletor (ritmoBaixo, NUM_RITMOS_BAIXO)].linha;
        const char c = linha[pos];
        if (c == 'R' || c == 'O' || c == '5')
        {
            const int v = semitons (escala, acorde);
            const int r = v < 7 ? v : v - 12;
            const int base = c == 'R' ? 36 : c == 'O' ? 48 : 43;
            int segura = 0;
            for (int p = pos + 1; p < 16 && linha[p] == '-'; ++p)
                ++segura;
            tocarNota (vozBaixo, float (base + k + r), t + 0.25 * double (duracaoBaixo + float (segura)));
            acentoBaixo = 1.0f;
            ++contBaixo;
        }
    }

    // 5. Arpeggio, every sixteenth
    if (tocaArpejo)
    {
        const int modo = indiceSeletor (arpModo, NUM_ARPEJOS);
        const int i = indiceArpejo (modo, pos, modo == 4 ? hashPasso (n, 747796405u, 1u) : 0.0f);
        const int nota = 48 + k + semitons (escala, acorde + 2 * (i % 3)) + 12 * (i / 3);
        tocarNota (vozArpejo, float (nota), t + 0.25 * double (duracaoArpejo));
        panArpejo = pos % 2 == 0 ? -0.3f : 0.3f;
        ++contArpejo;
    }

    // 6..10. Melody, on every second sixteenth
    if (pos % 2 != 0)
        return;
    passoMelodia = int32_t ((n / 2) % 16);
    const Step s = passos[passoMelodia];
    const Step q = passos[(passoMelodia + 15) % 16];
    auto& voz = vozMelodia;
    if (! tocaMelodia)
    {
        voz.gate = false;
        return;
    }
    const bool anteriorSegura = q.ativo && q.liga && voz.gate;
    if (s.ativo)
    {
        const bool legato = anteriorSegura;
        int indice = s.grau + 7 * s.oitava;
        const int modoIma = indiceSeletor (ima, NUM_IMAS);
        if (modoIma == 2 || (modoIma == 1 && passoMelodia % 2 == 0))
            indice = imantar (indice, acorde);
        const float nota = float (60 + k + semitons (escala, indice));
        voz.alvo = nota;
        voz.ligada = legato;
        if (! legato)
        {
            voz.nota = nota;
            voz.envFiltro = 1.0f;
            voz.tempo = 0.0f;
        }
        voz.gate = true;
        voz.fim = s.liga ? -1.0 : t + 0.5 * double (duracaoMelodia);
        if (! legato)
            ++contMelodia;
    }
    else if (anteriorSegura)
    {
        voz.fim = t + 0.5 * double (duracaoMelodia);
    }
}

void Quibador::novoCompasso()
{
    const int b = compasso;
    acorde = PROGRESSOES[indiceSeletor (progressao, NUM_PROGRESSOES)].graus[b % 4];

    if (! arranjoFaixa (arranjo))
    {
        secao = -1;
        tocaBateria = tocaBaixo = tocaArpejo = tocaMelodia = tocaPad = true;
        virada = b % 4 == 3;
    }
    else
    {
        const int c = b % 32;
        secao = secaoDoCompasso (c);
        const Secao& s = SECOES[secao];
        tocaBateria = s.bateria;
        tocaBaixo = s.baixo;
        tocaArpejo = s.arpejo;
        tocaMelodia = s.melodia;
        tocaPad = s.pad;
        int ultimo = -1;
        for (int i = 0; i <= secao; ++i)
            ultimo += SECOES[i].compassos;
        virada = c == ultimo;
    }

    // Pad: the triad folded into 53..64, plus the root again an octave up, ascending.
    const int k = indiceSeletor (key, 12);
    const Escala& escala = ESCALAS[indiceSeletor (scale, NUM_ESCALAS)];
    int notas[4];
    for (int i = 0; i < 3; ++i)
    {
        const int n = 48 + k + semitons (escala, acorde + 2 * i);
        notas[i] = 53 + ((n - 53) % 12 + 12) % 12;
    }
    notas[3] = notas[0] + 12;
    std::sort (notas, notas + 4);
    for (int i = 0; i < 4; ++i)
    {
        vozesPad[i].alvo = float (notas[i]);
        if (! padComAcorde)
            vozesPad[i].nota = float (notas[i]);
    }
    padComAcorde = true;
    envAcorde = 1.0f;
}
} // namespace quibador
