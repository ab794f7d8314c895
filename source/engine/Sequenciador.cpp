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
    {
        proximoPasso = std::max<int64_t> (0, int64_t (std::ceil (4.0 * ppq - 0.000000001)));
        feitos = 0;
    }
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

    // Pre-roll: the song starts at position 0 (as close to it as the sixteenths' starts are taken).
    if (ppq < -0.000000001)
        return false;
    double proximo = 0.0;
    proximaVez (proximo);
    if (! rodando || proximo <= ppq + 0.000000001)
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

    // The events of each sixteenth in turn, each when its time has come (all of them at the sixteenth's
    // start on a straight grid).
    double t = 0.0;
    for (int vez = proximaVez (t); t <= ppq + 0.000000001; vez = proximaVez (t))
    {
        tocarVez (proximoPasso, vez, t);
        feitos = uint8_t (feitos | (1u << vez));
        if (feitos == (1u << NUM_VEZES) - 1)
        {
            feitos = 0;
            ++proximoPasso;
        }
    }
}

int Quibador::proximaVez (double& quandoToca) const
{
    // The clock asks at every sample: the times of a sixteenth's events are worked out once for it.
    auto& c = temposDoPasso;
    if (c.passo != proximoPasso || c.swing != swing || c.colcheias != swingEmColcheias || c.sentir != sentir || c.bpm != bpm)
    {
        c = { proximoPasso, swing, swingEmColcheias, sentir, bpm, {} };
        for (int vez = 0; vez < NUM_VEZES; ++vez)
            c.t[vez] = quando (proximoPasso, vez);
    }
    int proxima = -1;
    for (int vez = 0; vez < NUM_VEZES; ++vez)
    {
        if ((feitos & (1u << vez)) != 0)
            continue;
        const double t = c.t[vez];
        if (proxima < 0 || t < quandoToca)
        {
            proxima = vez;
            quandoToca = t;
        }
    }
    return proxima;
}

double Quibador::quando (int64_t n, int vez) const
{
    const double grade = double (n) / 4.0;
    if (swing == 0.5f && sentir <= 0)
        return grade;
    if (vez != VEZ_GRADE)
        return grade + atrasoSwing (n) + desvioSentido (n, vez);
    double cedo = 0.0;
    for (int parte = VEZ_BUMBO; parte < NUM_VEZES; ++parte)
        cedo = std::min (cedo, atrasoSwing (n) + desvioSentido (n, parte));
    return grade + cedo;
}

double Quibador::atrasoSwing (int64_t n) const
{
    const double s = std::clamp (double (swing), 0.5, 0.75);
    if (! swingEmColcheias) // the second sixteenth of each eighth, from half of the eighth to s of it
        return (n & 1) != 0 ? 0.5 * s - 0.25 : 0.0;
    // The second eighth of each beat starts at s of the beat; the sixteenths inside each eighth follow it.
    switch (n & 3)
    {
        case 1: return 0.5 * s - 0.25;
        case 2: return s - 0.5;
        case 3: return 0.5 * (s - 0.5);
        default: return 0.0;
    }
}

namespace
{
// A deviation in -1..1, mostly small (two hashes summed), from a position and a part.
double desvioDe (int64_t n, int semente)
{
    return double (hashPasso (n, 2246822519u, 3266489917u + unsigned (semente)))
           + double (hashPasso (n, 668265263u, 374761393u + unsigned (semente))) - 1.0;
}

// How much the feel moves each part: the hi-hat most, the kick least (and on beat one least of all).
double pesoDoTempo (int vez, int pos)
{
    switch (vez)
    {
        case Quibador::VEZ_BUMBO: return pos == 0 ? 0.1 : pos % 4 == 0 ? 0.3
                                                                       : 0.5;
        case Quibador::VEZ_CAIXA: return 0.7;
        case Quibador::VEZ_CHIMBAL: return 1.0;
        case Quibador::VEZ_BAIXO: return 0.6;
        default: return 0.0;
    }
}

float pesoDoNivel (int vez, int pos)
{
    switch (vez)
    {
        case Quibador::VEZ_BUMBO: return pos == 0 ? 0.2f : 0.4f;
        case Quibador::VEZ_CAIXA: return 0.6f;
        case Quibador::VEZ_CHIMBAL: return 1.0f;
        case Quibador::VEZ_BAIXO: return 0.5f;
        default: return 0.0f;
    }
}
} // namespace

double Quibador::desvioSentido (int64_t n, int vez) const
{
    const int s = std::clamp (sentir, 0, NUM_SENTIR - 1);
    const int pos = int (n % 16);
    const double peso = pesoDoTempo (vez, pos);
    if (s == 0 || peso == 0.0)
        return 0.0;
    // A player drifts over the beat and varies note by note: part beat, part sixteenth.
    const double r = 0.35 * desvioDe (n >> 2, 16 + vez) + 0.65 * desvioDe (n, vez);
    const double d = std::clamp (r * peso * SENTIR_MS[s] / 1000.0 * double (bpm) / 60.0, -DESVIO_MAXIMO, DESVIO_MAXIMO);
    return pos == 0 ? std::abs (d) : d; // a bar line is never anticipated
}

float Quibador::nivelSentido (int64_t n, int vez) const
{
    const int s = std::clamp (sentir, 0, NUM_SENTIR - 1);
    const float peso = pesoDoNivel (vez, int (n % 16));
    if (s == 0 || peso == 0.0f)
        return 1.0f;
    return 1.0f + float (desvioDe (n, 32 + vez)) * SENTIR_NIVEL[s] * peso;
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

void Quibador::tocarNota (Voz& voz, float nota, double fim, uint8_t velocidade)
{
    notas.ligar (parteDe (voz), 0, int (std::lround (nota)), velocidade);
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
    feitos = 0;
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
    for (int vez = 0; vez < NUM_VEZES; ++vez)
        tocarVez (n, vez, double (n) / 4.0);
}

void Quibador::tocarVez (int64_t n, int vez, double t)
{
    const int pos = int (n % 16);
    const int k = indiceSeletor (key, 12);
    const Escala& escala = ESCALAS[indiceSeletor (scale, NUM_ESCALAS)];
    switch (vez)
    {
        case VEZ_GRADE:
        {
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
            break;
        }
        case VEZ_BUMBO:
        case VEZ_CAIXA:
        case VEZ_CHIMBAL:
            if (tocaBateria)
                dispararBateria (Parte (PARTE_BUMBO + (vez - VEZ_BUMBO)), pos, t, nivelSentido (n, vez));
            break;
        case VEZ_BAIXO:
            if (tocaBaixo)
                dispararBaixo (pos, t, k, escala, nivelSentido (n, vez));
            break;
        case VEZ_ARPEJO:
            if (tocaArpejo)
                dispararArpejo (n, pos, t, k, escala);
            break;
        case VEZ_MELODIA:
            if (pos % 2 == 0)
                dispararMelodia (n, t, k, escala);
            break;
        default:
            break;
    }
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

void Quibador::dispararBateria (Parte tambor, int pos, double t, float fator)
{
    const Bateria& b = BATERIAS[indiceSeletor (ritmoBateria, NUM_BATERIAS)];
    // Each hit is reported as a note to the end of its sixteenth, at the hit's level.
    const auto reportar = [this, t] (Parte parte, int nota, float nivel) {
        notas.ligar (parte, 0, nota, ListaNotas::velocidade (nivel));
        fimBateria[parte - PARTE_BUMBO] = t + 0.25;
    };
    // The feel's level, never above full.
    const auto sentido = [fator] (float nivel) { return fator == 1.0f ? nivel : std::min (1.0f, nivel * fator); };
    if (tambor == PARTE_BUMBO)
    {
        if (b.bumbo[pos] != '.')
        {
            bumboT = 0.0f;
            bumboFase = 0.0f;
            bumboVel = sentido (b.bumbo[pos] == 'X' ? 1.0f : 0.85f);
            reportar (PARTE_BUMBO, NOTA_BUMBO, bumboVel);
            ++contBumbo;
        }
    }
    else if (tambor == PARTE_CAIXA)
    {
        float nivel = b.caixa[pos] == '.' ? 0.0f : 0.9f;
        if (virada && pos >= 12)
            nivel = 0.45f + 0.18f * float (pos - 12);
        if (nivel > 0.0f)
        {
            caixaT = 0.0f;
            caixaFase = 0.0f;
            caixaVel = sentido (nivel);
            reportar (PARTE_CAIXA, NOTA_CAIXA, caixaVel);
            ++contCaixa;
        }
    }
    else if (b.chimbal[pos] == 'o')
    {
        chimbalT = 0.0f;
        chimbalDecai = 0.22f;
        chimbalVel = sentido (0.8f);
        reportar (PARTE_CHIMBAL, NOTA_CHIMBAL_ABERTO, chimbalVel);
    }
    else if (b.chimbal[pos] == 'x')
    {
        chimbalT = 0.0f;
        chimbalDecai = 0.035f;
        chimbalVel = sentido (pos % 4 == 0 ? 0.9f : 0.6f);
        reportar (PARTE_CHIMBAL, NOTA_CHIMBAL, chimbalVel);
    }
}

void Quibador::dispararBaixo (int pos, double t, int k, const Escala& escala, float fator)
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
    const auto velocidade = uint8_t (std::clamp (std::lround (VELOCIDADE_FIXA * fator), 1l, 127l));
    tocarNota (vozBaixo, float (base + k + r), t + 0.25 * double (duracaoBaixo + float (segura)), velocidade);
    acentoBaixo = fator; // the accent is the bass's velocity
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
