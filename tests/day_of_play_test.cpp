// A day of play: hours of host time through processBlock, offline and as fast as it runs, with a host whose
// position advances by whole samples from where it was last set. Every drum note the plug-in sends out
// lands on the host's sixteenth-note grid to the sample (a bar start included), however long it has
// played; the audio stays finite and free of denormals; the cost of the last hour is printed beside the
// first. Then thousands of start/stop/locate/tempo cycles keep the same rules.
//
// The test command plays a short day (QUIBADOR_HORAS hours of host time, a quarter by default, less under the
// sanitizers); `./run.sh soak` plays the whole 24 hours at 48 and 96 kHz.
#include "PluginFixture.h"

#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace quibador;

namespace
{
#if defined(QUIBADOR_SANITIZE_THREAD)
constexpr double HORAS_PADRAO = 0.005; // ThreadSanitizer: some thirty times slower
constexpr int CICLOS = 200;
#elif defined(QUIBADOR_SANITIZADO)
constexpr double HORAS_PADRAO = 0.02;
constexpr int CICLOS = 500;
#else
constexpr double HORAS_PADRAO = 0.25;
constexpr int CICLOS = 5000;
#endif

double horasDeHost()
{
    if (const char* texto = std::getenv ("QUIBADOR_HORAS"))
        if (const double h = std::atof (texto); h > 0.0)
            return h;
    return HORAS_PADRAO;
}

// The rates played: 48 and 96 kHz, or the one QUIBADOR_TAXA names.
std::vector<double> taxas()
{
    if (const char* texto = std::getenv ("QUIBADOR_TAXA"))
        if (const double t = std::atof (texto); t >= 8000.0)
            return { t };
    return { 48000.0, 96000.0 };
}

// A host's transport counted in samples: the quarter note of a sample is computed from where the transport
// was last set (located, started, or its tempo changed), never by adding up steps.
struct RelogioDeAmostras : juce::AudioPlayHead
{
    double taxa = 48000.0, bpm = 123.0;
    bool tocando = true;
    double ppqOrigem = 0.0;
    int64_t amostraOrigem = 0, amostra = 0;

    double amostrasPorSeminima() const { return taxa * 60.0 / bpm; }
    double ppq() const { return ppqOrigem + double (amostra - amostraOrigem) / amostrasPorSeminima(); }
    // The exact (fractional) sample of a quarter note after the origin.
    double amostraDe (double q) const { return double (amostraOrigem) + (q - ppqOrigem) * amostrasPorSeminima(); }

    void localizar (double q)
    {
        ppqOrigem = q;
        amostraOrigem = amostra = int64_t (std::llround (q * amostrasPorSeminima()));
    }
    void mudarTempo (double novo)
    {
        ppqOrigem = ppq();
        amostraOrigem = amostra;
        bpm = novo;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setIsPlaying (tocando);
        p.setBpm (bpm);
        p.setPpqPosition (ppq());
        p.setTimeInSamples (amostra);
        p.setTimeSignature (TimeSignature { 4, 4 });
        const double q = ppq();
        p.setPpqPositionOfLastBarStart (4.0 * std::floor (q / 4.0));
        p.setBarCount (int64_t (std::floor (q / 4.0)));
        return p;
    }
};

// Plays blocks and checks what comes out; keeps the figures.
struct Dia
{
    QuibadorProcessor processador;
    RelogioDeAmostras relogio;
    static constexpr int BLOCO = 512;
    juce::AudioBuffer<float> audio { 2, BLOCO };
    juce::MidiBuffer midi;

    int64_t notasDeBateria = 0, inicioDeCompasso = 0, foraDaGrade = 0, naoFinitas = 0, denormais = 0, notasParado = 0;
    double piorDesvio = 0.0; // samples between a drum note and its grid point, all day
    double desvioUltimaHora = 0.0;
    double deriva = 0.0; // samples between a drum note and the first sample at or after its grid point
    bool ultimaHora = false;

    explicit Dia (double taxa)
    {
        relogio.taxa = taxa;
        processador.semAbertura = true;
        processador.definirSaidaMidi (true);
        processador.setPlayHead (&relogio);
        processador.setRateAndBufferSizeDetails (taxa, BLOCO);
        processador.prepareToPlay (taxa, BLOCO);
        midi.ensureSize (4096);
    }
    ~Dia()
    {
        processador.releaseResources();
        processador.setPlayHead (nullptr);
    }

    void bloco()
    {
        midi.clear();
        processador.processBlock (audio, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BLOCO; ++i)
            {
                const float x = audio.getSample (c, i);
                if (! std::isfinite (x))
                    ++naoFinitas;
                else if (x != 0.0f && std::abs (x) < FLT_MIN)
                    ++denormais;
            }
        for (const auto m : midi)
        {
            const auto msg = m.getMessage();
            if (! relogio.tocando)
            {
                notasParado += msg.isNoteOn() ? 1 : 0;
                continue;
            }
            if (! msg.isNoteOn() || msg.getChannel() != 10)
                continue;
            // The nearest sixteenth, and how far the note is from its exact sample.
            const double amostraNota = double (relogio.amostra + m.samplePosition);
            const double q = relogio.ppq() + double (m.samplePosition) / relogio.amostrasPorSeminima();
            const double grade = std::round (q * 4.0) / 4.0;
            const double desvio = amostraNota - relogio.amostraDe (grade);
            ++notasDeBateria;
            // Exactly the first sample at or after the grid point.
            if (amostraNota != std::ceil (relogio.amostraDe (grade) - 1e-7))
                ++foraDaGrade;
            if (std::fmod (grade, 4.0) == 0.0)
                ++inicioDeCompasso;
            piorDesvio = std::max (piorDesvio, std::abs (desvio));
            if (ultimaHora)
                desvioUltimaHora = std::max (desvioUltimaHora, std::abs (desvio));
        }
        if (relogio.tocando)
            relogio.amostra += BLOCO;
    }
};

void jogarUmDia (double taxa, double horas)
{
    Dia dia (taxa);
    const auto blocosPorHora = int64_t (3600.0 * taxa / Dia::BLOCO);
    const auto totalDeBlocos = int64_t (horas * double (blocosPorHora));
    const int64_t blocosMedidos = std::min (blocosPorHora, std::max<int64_t> (1, totalDeBlocos / 2));
    using Relogio = std::chrono::steady_clock;
    double custoPrimeira = 0.0, custoUltima = 0.0;
    auto marca = Relogio::now();
    for (int64_t b = 0; b < totalDeBlocos; ++b)
    {
        if (b == totalDeBlocos - blocosMedidos)
        {
            dia.ultimaHora = true;
            marca = Relogio::now();
        }
        dia.bloco();
        if (b == blocosMedidos - 1)
            custoPrimeira = std::chrono::duration<double> (Relogio::now() - marca).count();
    }
    custoUltima = std::chrono::duration<double> (Relogio::now() - marca).count();
    const double horaMedida = double (blocosMedidos) / double (blocosPorHora);

    std::printf ("[ day      ] %.0f Hz, %.2f h of host time (%lld blocks of %d): %lld drum notes, %lld on bar starts\n",
                 taxa, horas, (long long) totalDeBlocos, Dia::BLOCO, (long long) dia.notasDeBateria,
                 (long long) dia.inicioDeCompasso);
    std::printf ("[ day      ]   drift: notes %.0f samples at worst from the first sample at or after their grid point; "
                 "%.6f samples at worst from the exact point all day, %.6f in the last %.2f h\n",
                 dia.deriva, dia.piorDesvio, dia.desvioUltimaHora, horaMedida);
    std::printf ("[ day      ]   cost per hour of host time: first %.2f s, last %.2f s (ratio %.3f)\n",
                 custoPrimeira / horaMedida, custoUltima / horaMedida, custoUltima / std::max (1e-9, custoPrimeira));
    std::fflush (stdout);

    EXPECT_EQ (dia.notasParado, 0) << taxa << " Hz";
    EXPECT_EQ (dia.naoFinitas, 0) << taxa << " Hz";
    EXPECT_EQ (dia.denormais, 0) << taxa << " Hz";
    EXPECT_EQ (dia.foraDaGrade, 0) << taxa << " Hz: drum notes off the grid; worst " << dia.piorDesvio << " samples";
    // A kick or a snare at every bar start, give or take the arrangement's breaks.
    EXPECT_GT (dia.inicioDeCompasso, int64_t (horas * 3600.0 * 123.0 / 60.0 / 4.0 * 0.5)) << taxa << " Hz";
}
} // namespace

TEST (DayOfPlay, HoursOfHostTimeStayOnTheGridAt48And96kHz)
{
    const double horas = horasDeHost();
    for (const double taxa : taxas())
        jogarUmDia (taxa, horas);
}

TEST (DayOfPlay, StartStopLocateAndTempoCycles)
{
    Dia dia (48000.0);
    juce::Random sorteio (24600);
    int64_t blocosTocados = 0;
    for (int ciclo = 0; ciclo < CICLOS; ++ciclo)
    {
        // stopped a little, located anywhere in the first few hours, a new tempo, then rolling
        dia.relogio.tocando = false;
        for (int b = sorteio.nextInt (3); b > 0; --b)
            dia.bloco();
        dia.relogio.mudarTempo (60.0 + 140.0 * sorteio.nextDouble());
        dia.relogio.localizar (sorteio.nextInt (4) == 0 ? 0.0 : 4000.0 * sorteio.nextDouble());
        dia.relogio.tocando = true;
        for (int b = 1 + sorteio.nextInt (24); b > 0; --b, ++blocosTocados)
        {
            if (sorteio.nextInt (16) == 0)
                dia.relogio.mudarTempo (60.0 + 140.0 * sorteio.nextDouble());
            dia.bloco();
        }
    }
    dia.relogio.tocando = false;
    for (int b = 0; b < 400; ++b)
        dia.bloco();
    std::printf ("[ cycles   ] %d start/stop/locate/tempo cycles, %lld blocks rolling: %lld drum notes, worst %.6f samples "
                 "from the grid\n",
                 CICLOS, (long long) blocosTocados, (long long) dia.notasDeBateria, dia.piorDesvio);
    EXPECT_EQ (dia.naoFinitas, 0);
    EXPECT_EQ (dia.denormais, 0);
    EXPECT_EQ (dia.foraDaGrade, 0) << "worst " << dia.piorDesvio << " samples";
    EXPECT_GT (dia.notasDeBateria, CICLOS);
    EXPECT_EQ (dia.notasParado, 0) << "notes started while the transport was stopped";
}
