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
inline namespace QUIBADOR_MOTOR
{
void Quibador::clock (double ppq)
{
    if (acompanhar (ppq))
        tocarEventos (ppq);
}

bool Quibador::acompanhar (double ppq)
{
    // A jump back, or forward by more than half a quarter, realigns without playing what was skipped.
    const bool salto = ppq < ultimoPpq - 0.000001 || ppq > ultimoPpq + 0.5;
    if (salto || proximoPasso < 0)
        proximoPasso = std::max<int64_t> (0, int64_t (std::ceil (4.0 * ppq - 0.000000001)));
    ultimoPpq = ppq;

    // A drum's note lasts to the end of its sixteenth, or until the host jumps.
    for (int i = 0; i < 3; ++i)
    {
        if (fimBateria[i] >= 0.0 && (salto || ppq >= fimBateria[i]))
        {
            notas.desligar (Parte (PARTE_BUMBO + i));
            fimBateria[i] = -1.0;
        }
    }

    // Pre-roll: the song starts at position 0.
    if (ppq < 0.0)
        return false;
    if (! rodando || double (proximoPasso) * 0.25 <= ppq + 0.000000001)
        return true;
    for (const auto* voz : { &vozBaixo, &vozArpejo, &vozMelodia })
        if (voz->fim >= 0.0 && ppq >= voz->fim)
            return true;
    return false;
}

void Quibador::tocarEventos (double ppq)
{
    rodando = true;

    for (auto* voz : { &vozBaixo, &vozArpejo, &vozMelodia })
    {
        if (voz->fim >= 0.0 && ppq >= voz->fim)
        {
            fecharGate (*voz);
            voz->fim = -1.0;
        }
    }

    while (double (proximoPasso) * 0.25 <= ppq + 0.000000001)
    {
        passo (proximoPasso);
        ++proximoPasso;
    }
}

void Quibador::sequenciar (double ppq, double ppqPorAmostra, int amostras)
{
    notas.limpar();
    for (int i = 0; i < amostras; ++i)
    {
        notas.amostra = i;
        clock (ppq + i * ppqPorAmostra);
    }
}

void Quibador::fecharGate (Voz& voz)
{
    voz.gate = false;
    notas.desligar (parteDe (voz));
}

void Quibador::tocarNota (Voz& voz, float nota, double fim)
{
    notas.ligar (parteDe (voz), 0, int (std::lround (nota)), VELOCIDADE_FIXA);
    voz.nota = voz.alvo = nota;
    voz.envFiltro = 1.0f;
    voz.tempo = 0.0f;
    voz.gate = true;
    voz.ligada = false;
    voz.fim = fim;
}

void Quibador::tocarMelodia (float nota, double fim)
{
    tocarNota (vozMelodia, nota, fim);
    ++contMelodia;
}

void Quibador::soltarMelodia()
{
    fecharGate (vozMelodia);
}

void Quibador::parar()
{
    proximoPasso = -1;
    maoPendente = false;
    glitchAtivo = false;
    rodando = false;
    padComAcorde = false;
    for (auto* voz : { &vozBaixo, &vozArpejo, &vozMelodia })
    {
        voz->gate = false;
        voz->fim = -1.0;
    }
    // Every reported note ends here: the drums ring out and the pad fades, but nothing is played any more.
    notas.desligarTodas();
    for (auto& f : fimBateria)
        f = -1.0;
    secao = passoMelodia = compasso = passoAtual = -1;
    tocaBateria = tocaBaixo = tocaArpejo = tocaMelodia = tocaPad = true;
}

void Quibador::passo (int64_t n)
{
    const int pos = int (n % 16);
    const double t = double (n) / 4.0;
    const int k = indiceSeletor (key, 12);
    const Escala& escala = ESCALAS[indiceSeletor (scale, NUM_ESCALAS)];

    passoAtual = pos;
    // A left-hand chord waiting for this beat takes over with it (a new bar starts with it).
    const bool maoAgora = maoPendente && pos % 4 == 0;
    if (maoAgora)
    {
        maoPendente = false;
        if (compasso != int32_t (n / 16))
            grauMao = grauPendente;
    }
    if (compasso != int32_t (n / 16))
    {
        compasso = int32_t (n / 16);
        novoCompasso();
    }
    else if (maoAgora)
    {
        // The bass restrikes unless its rhythm plays on this beat anyway.
        const char c = RITMOS_BAIXO[indiceSeletor (ritmoBaixo, NUM_RITMOS_BAIXO)].linha[pos];
        aplicarMao (grauPendente, t, c != 'R' && c != 'O' && c != '5');
    }
    rolarGlitch (n);
    if (tocaBateria)
        dispararBateria (pos, t);
    if (tocaBaixo)
        dispararBaixo (pos, t, k, escala);
    if (tocaArpejo)
        dispararArpejo (n, pos, t, k, escala);
    if (pos % 2 == 0)
        dispararMelodia (n, t, k, escala);
}

// The glitch roll: whether this sixteenth repeats a slice of what just played, and how long a slice.
void Quibador::rolarGlitch (int64_t n)
{
    if (! (glitch > 0.01f))
    {
        glitchAtivo = false;
        return;
    }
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

void Quibador::dispararBateria (int pos, double t)
{
    const Bateria& b = BATERIAS[indiceSeletor (ritmoBateria, NUM_BATERIAS)];
    // Each hit is reported as a note to the end of its sixteenth, at the hit's level.
    const auto reportar = [this, t] (Parte parte, int nota, float nivel) {
        notas.ligar (parte, 0, nota, ListaNotas::velocidade (nivel));
        fimBateria[parte - PARTE_BUMBO] = t + 0.25;
    };
    if (b.bumbo[pos] != '.')
    {
        bumboT = 0.0f;
        bumboFase = 0.0f;
        bumboVel = b.bumbo[pos] == 'X' ? 1.0f : 0.85f;
        reportar (PARTE_BUMBO, NOTA_BUMBO, bumboVel);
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
        reportar (PARTE_CAIXA, NOTA_CAIXA, caixaVel);
        ++contCaixa;
    }
    if (b.chimbal[pos] == 'o')
    {
        chimbalT = 0.0f;
        chimbalDecai = 0.22f;
        chimbalVel = 0.8f;
        reportar (PARTE_CHIMBAL, NOTA_CHIMBAL_ABERTO, chimbalVel);
    }
    else if (b.chimbal[pos] == 'x')
    {
        chimbalT = 0.0f;
        chimbalDecai = 0.035f;
        chimbalVel = pos % 4 == 0 ? 0.9f : 0.6f;
        reportar (PARTE_CHIMBAL, NOTA_CHIMBAL, chimbalVel);
    }
}

void Quibador::dispararBaixo (int pos, double t, int k, const Escala& escala)
{
    const char* linha = RITMOS_BAIXO[indiceSeletor (ritmoBaixo, NUM_RITMOS_BAIXO)].linha;
    const char c = linha[pos];
    if (c != 'R' && c != 'O' && c != '5')
        return;
    const int v = semitons (escala, acorde);
    const int r = v < 7 ? v : v - 12;
    const int base = c == 'R' ? 36 : c == 'O' ? 48
                                              : 43;
    int segura = 0;
    for (int p = pos + 1; p < 16 && linha[p] == '-'; ++p)
        ++segura;
    tocarNota (vozBaixo, float (base + k + r), t + 0.25 * double (duracaoBaixo + float (segura)));
    acentoBaixo = 1.0f;
    ++contBaixo;
}

// The arpeggio plays on every sixteenth.
void Quibador::dispararArpejo (int64_t n, int pos, double t, int k, const Escala& escala)
{
    const int modo = indiceSeletor (arpModo, NUM_ARPEJOS);
    const int i = indiceArpejo (modo, pos, modo == 4 ? hashPasso (n, 747796405u, 1u) : 0.0f);
    const int nota = 48 + k + semitons (escala, acorde + 2 * (i % 3)) + 12 * (i / 3);
    tocarNota (vozArpejo, float (nota), t + 0.25 * double (duracaoArpejo));
    panArpejo = pos % 2 == 0 ? -0.3f : 0.3f;
    ++contArpejo;
}

// The melody, on every second sixteenth: a new note, a legato continuation, or the end of a tie.
void Quibador::dispararMelodia (int64_t n, double t, int k, const Escala& escala)
{
    passoMelodia = int32_t ((n / 2) % 16);
    const Step s = passos[passoMelodia];
    const Step q = passos[(passoMelodia + 15) % 16];
    auto& voz = vozMelodia;
    if (! tocaMelodia)
    {
        fecharGate (voz);
        return;
    }
    const bool anteriorSegura = q.ativo && q.liga && voz.gate;
    if (s.ativo)
    {
        int indice = s.grau + 7 * s.oitava;
        const int modoIma = indiceSeletor (ima, NUM_IMAS);
        if (modoIma == 2 || (modoIma == 1 && passoMelodia % 2 == 0))
            indice = imantar (indice, acorde);
        const float nota = float (60 + k + semitons (escala, indice));
        const double fim = s.liga ? -1.0 : t + 0.5 * double (duracaoMelodia);
        if (anteriorSegura)
        {
            // Legato: the pitch glides, envelopes and vibrato carry on; not a new note. For the note list a
            // new pitch ends the old note and starts the new one.
            if (notas.soa (PARTE_MELODIA) != int (std::lround (nota)))
                notas.ligar (PARTE_MELODIA, 0, int (std::lround (nota)), VELOCIDADE_FIXA);
            voz.alvo = nota;
            voz.ligada = true;
            voz.gate = true;
            voz.fim = fim;
        }
        else
        {
            tocarMelodia (nota, fim);
        }
    }
    else if (anteriorSegura)
    {
        voz.fim = t + 0.5 * double (duracaoMelodia);
    }
}

int32_t Quibador::grauDoCompasso (int64_t b) const
{
    const auto i = size_t (((b % 4) + 4) % 4);
    return progressaoPropria ? grausProprios[i] : PROGRESSOES[indiceSeletor (progressao, NUM_PROGRESSOES)].graus[i];
}

void Quibador::acordeDaMao (int32_t grau, double ppq)
{
    if (! rodando || ppq < 0.0 || proximoPasso < 1)
    {
        // Stopped: the song starts with it.
        grauMao = grau;
        maoPendente = false;
        acorde = grau != SEM_MAO ? grau : grauDoCompasso (std::max (compasso, int32_t (0)));
        return;
    }
    // The last beat whose sixteenth has played.
    const int64_t batida = (proximoPasso - 1) / 4 * 4;
    if (ppq - double (batida) * 0.25 <= 0.5 + 0.000000001)
    {
        maoPendente = false;
        aplicarMao (grau, ppq, true);
    }
    else
    {
        maoPendente = true;
        grauPendente = grau;
    }
}

void Quibador::aplicarMao (int32_t grau, double t, bool reatacar)
{
    grauMao = grau;
    const int32_t novo = grau != SEM_MAO ? grau : grauDoCompasso (compasso);
    if (novo == acorde || compasso < 0)
        return;
    acorde = novo;
    notas.mudarAcorde (acorde);
    vozearPad();
    if (reatacar && tocaBaixo)
    {
        // The bass takes the new root at once, in its low octave; a held note keeps its end.
        const int k = indiceSeletor (key, 12);
        const int v = semitons (ESCALAS[indiceSeletor (scale, NUM_ESCALAS)], acorde);
        const int r = v < 7 ? v : v - 12;
        const double fim = vozBaixo.gate && vozBaixo.fim > t ? vozBaixo.fim : t + 0.25 * double (duracaoBaixo);
        tocarNota (vozBaixo, float (36 + k + r), fim);
        acentoBaixo = 1.0f;
        ++contBaixo;
    }
}

void Quibador::novoCompasso()
{
    const int b = compasso;
    acorde = grauMao != SEM_MAO ? grauMao : grauDoCompasso (b);
    notas.mudarAcorde (acorde);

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

    vozearPad();
}

// The pad chord: the triad folded into 53..64, plus the root again an octave up, ascending.
void Quibador::vozearPad()
{
    const int k = indiceSeletor (key, 12);
    const Escala& escala = ESCALAS[indiceSeletor (scale, NUM_ESCALAS)];
    int alturas[4];
    for (int i = 0; i < 3; ++i)
    {
        const int n = 48 + k + semitons (escala, acorde + 2 * i);
        alturas[i] = 53 + ((n - 53) % 12 + 12) % 12;
    }
    alturas[3] = alturas[0] + 12;
    std::sort (alturas, alturas + 4);
    for (int i = 0; i < 4; ++i)
    {
        vozesPad[i].alvo = float (alturas[i]);
        if (! padComAcorde)
            vozesPad[i].nota = float (alturas[i]);
    }
    // The pad sounds while the section lets it. Voices that move end their old notes first, all of them,
    // so that a note one voice leaves and another takes is ended before it starts again.
    for (int i = 0; i < 4; ++i)
        if (! tocaPad || notas.soa (PARTE_PAD, i) != alturas[i])
            notas.desligar (PARTE_PAD, i);
    for (int i = 0; i < 4; ++i)
        if (tocaPad && notas.soa (PARTE_PAD, i) != alturas[i])
            notas.ligar (PARTE_PAD, i, alturas[i], VELOCIDADE_FIXA);
    padComAcorde = true;
    envAcorde = 1.0f;
}
} // namespace QUIBADOR_MOTOR
} // namespace quibador
