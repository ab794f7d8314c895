/* A JACK MIDI client for the MIDI clock check. It records what arrives at its input "in" with the
 * absolute frame of each message; with "gerar" it also sends a planned MIDI clock on its output "out":
 * a start two seconds in, 6 beats at 120 BPM, 6 at 90, 4 at 150, a stop, half a second later the song
 * position of bar 9 (sixteenth 128) and a continue, 4 beats at 120 and a stop; each tick moved by up to
 * +-0.25 ms of jitter (a fixed pseudo-random sequence). A second input "ref" records the same way, so
 * that a clock sent by another of these clients and what follows it are read on one count of frames (a
 * client reading its own clock back through another would close a loop, which JACK delays by a cycle).
 * At the end it prints one line a message: "P frame status data1 data2" for what it sent, "S ..." for what
 * came to "ref" and "R ..." for what came to "in", and "T frames seconds": the frames counted against the
 * real time they took (up to the end of the last cycle, so a few milliseconds more).
 *
 * usage: relogio_jack SECONDS [gerar|ouvir] [CLIENT-NAME] */
#include <jack/jack.h>
#include <jack/midiport.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define MAXIMO 20000

typedef struct
{
    int64_t quadro;
    unsigned char bytes[3];
    int tamanho;
} mensagem;

static jack_client_t* cliente;
static jack_port_t *entrada, *referencia, *saida;
static mensagem plano[MAXIMO], recebidas[MAXIMO], referencias[MAXIMO];
static int noPlano, proxima;
static volatile int numRecebidas, numReferencias;
static int64_t origem = -1;
static int gerar;
static int64_t contados;
static struct timespec primeiroCiclo;

static void planejar (double taxa)
{
    double quadro = 2.0 * taxa;
    uint32_t semente = 24600;
    plano[noPlano++] = (mensagem) { (int64_t) quadro, { 0xfa, 0, 0 }, 1 };
    const double trechos[][2] = { { 120.0, 6 }, { 90.0, 6 }, { 150.0, 4 } };
    for (int t = 0; t < 3; ++t)
    {
        const double periodo = 60.0 / trechos[t][0] / 24.0 * taxa;
        for (int k = 0; k < (int) trechos[t][1] * 24; ++k)
        {
            semente = semente * 1664525u + 1013904223u;
            const double jitter = ((double) (semente >> 8) / 16777216.0 - 0.5) * 0.0005 * taxa;
            plano[noPlano++] = (mensagem) { (int64_t) llround (quadro + jitter), { 0xf8, 0, 0 }, 1 };
            quadro += periodo;
        }
    }
    plano[noPlano++] = (mensagem) { (int64_t) quadro, { 0xfc, 0, 0 }, 1 };
    quadro += 0.5 * taxa;
    plano[noPlano++] = (mensagem) { (int64_t) quadro, { 0xf2, 128 & 0x7f, 128 >> 7 }, 3 };
    quadro += 0.1 * taxa;
    plano[noPlano++] = (mensagem) { (int64_t) quadro, { 0xfb, 0, 0 }, 1 };
    const double periodo = 60.0 / 120.0 / 24.0 * taxa;
    for (int k = 0; k < 4 * 24; ++k)
    {
        plano[noPlano++] = (mensagem) { (int64_t) quadro, { 0xf8, 0, 0 }, 1 };
        quadro += periodo;
    }
    plano[noPlano++] = (mensagem) { (int64_t) quadro, { 0xfc, 0, 0 }, 1 };
}

static void ler (jack_port_t* porta, jack_nframes_t n, int64_t inicio, mensagem* lista, volatile int* quantas)
{
    void* in = jack_port_get_buffer (porta, n);
    const uint32_t k = jack_midi_get_event_count (in);
    for (uint32_t i = 0; i < k && *quantas < MAXIMO; ++i)
    {
        jack_midi_event_t e;
        if (jack_midi_event_get (&e, in, i) != 0 || e.size == 0)
            continue;
        mensagem* m = &lista[*quantas];
        m->quadro = inicio + e.time;
        m->tamanho = e.size > 3 ? 3 : (int) e.size;
        memcpy (m->bytes, e.buffer, (size_t) m->tamanho);
        ++*quantas;
    }
}

static void imprimir (const char* tipo, const mensagem* lista, int quantas)
{
    for (int i = 0; i < quantas; ++i)
        printf ("%s %lld %d %d %d\n", tipo, (long long) lista[i].quadro, lista[i].bytes[0],
                lista[i].tamanho > 1 ? lista[i].bytes[1] : 0, lista[i].tamanho > 2 ? lista[i].bytes[2] : 0);
}

static int processar (jack_nframes_t n, void* nada)
{
    (void) nada;
    /* Frames counted here, cycle after cycle: on a loaded machine a late cycle would read the server's
     * frame timer already in the next one. */
    const int64_t inicio = contados;
    contados += n;
    if (inicio == 0)
        clock_gettime (CLOCK_MONOTONIC, &primeiroCiclo);
    if (origem < 0)
        origem = inicio;

    ler (entrada, n, inicio, recebidas, &numRecebidas);
    ler (referencia, n, inicio, referencias, &numReferencias);

    void* out = jack_port_get_buffer (saida, n);
    jack_midi_clear_buffer (out);
    while (gerar && proxima < noPlano && origem + plano[proxima].quadro < inicio + (int64_t) n)
    {
        const int64_t q = origem + plano[proxima].quadro - inicio;
        jack_midi_event_write (out, (jack_nframes_t) (q < 0 ? 0 : q), plano[proxima].bytes, (size_t) plano[proxima].tamanho);
        ++proxima;
    }
    return 0;
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    gerar = argc > 2 && strcmp (argv[2], "gerar") == 0;
    cliente = jack_client_open (argc > 3 ? argv[3] : "relogio_teste", JackNoStartServer | JackUseExactName, NULL);
    if (cliente == NULL)
    {
        fprintf (stderr, "no JACK server\n");
        return 1;
    }
    planejar ((double) jack_get_sample_rate (cliente));
    entrada = jack_port_register (cliente, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    referencia = jack_port_register (cliente, "ref", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    saida = jack_port_register (cliente, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (cliente, processar, NULL);
    if (jack_activate (cliente) != 0)
        return 1;
    usleep ((useconds_t) (atof (argv[1]) * 1e6));
    jack_deactivate (cliente);
    struct timespec fim;
    clock_gettime (CLOCK_MONOTONIC, &fim);
    /* the server's frames against real time: a dummy server's rate drifts on a loaded machine */
    printf ("T %lld %.6f\n", (long long) contados,
            (double) (fim.tv_sec - primeiroCiclo.tv_sec) + 1e-9 * (double) (fim.tv_nsec - primeiroCiclo.tv_nsec));
    for (int i = 0; i < proxima; ++i)
        plano[i].quadro += origem;
    imprimir ("P", plano, proxima);
    imprimir ("S", referencias, numReferencias);
    imprimir ("R", recebidas, numRecebidas);
    jack_client_close (cliente);
    return 0;
}
