/* Records two JACK inputs on the transport's timeline: while the transport rolls, each cycle's samples go
 * to the place its position (in frames) names, so the capture lines up with the host's bars whatever the
 * start-up delays. Writes a 32-bit float stereo WAV of frames 0 to FRAMES once the transport has passed
 * FRAMES, or when the time runs out. Exit status 0 when the transport got there with every frame recorded,
 * else 1 (cycles the server ran without this client are silent in the file).
 *   gravador NAME OUT.wav FRAMES [SECONDS]
 * Prints the cycles that rolled, the first frame seen, and the frames that arrived twice or never. */
#include <jack/jack.h>
#include <jack/transport.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static jack_port_t* entradas[2];
static float* gravado[2];
static unsigned char* visto; /* per frame: times written */
static jack_nframes_t total;
static volatile jack_nframes_t preenchidos, primeiro = (jack_nframes_t) -1, ciclos, alcancado;
static volatile int parar;
/* where the rolling transport did not go on from the end of the cycle before: (from, to) */
#define MAX_SALTOS 16
static jack_nframes_t saltos[MAX_SALTOS][2];
static volatile unsigned numSaltos;
static jack_nframes_t esperado = (jack_nframes_t) -1;

static int processar (jack_nframes_t n, void* arg)
{
    (void) arg;
    jack_position_t pos;
    if (jack_transport_query ((jack_client_t*) arg, &pos) != JackTransportRolling)
        return 0;
    ++ciclos;
    if (primeiro == (jack_nframes_t) -1)
        primeiro = pos.frame;
    else if (pos.frame != esperado)
    {
        if (numSaltos < MAX_SALTOS)
        {
            saltos[numSaltos][0] = esperado;
            saltos[numSaltos][1] = pos.frame;
        }
        ++numSaltos;
    }
    esperado = pos.frame + n;
    if (esperado > alcancado)
        alcancado = esperado;
    const float* a = jack_port_get_buffer (entradas[0], n);
    const float* b = jack_port_get_buffer (entradas[1], n);
    for (jack_nframes_t i = 0; i < n; ++i)
    {
        const jack_nframes_t f = pos.frame + i;
        if (f >= total)
            break;
        gravado[0][f] = a[i];
        gravado[1][f] = b[i];
        if (visto[f]++ == 0)
            ++preenchidos;
    }
    return 0;
}

static void desligado (void* arg)
{
    (void) arg;
    parar = 1;
}

static void escrever32 (FILE* f, uint32_t v) { fwrite (&v, 4, 1, f); }
static void escrever16 (FILE* f, uint16_t v) { fwrite (&v, 2, 1, f); }

static int escreverWav (const char* caminho, uint32_t taxa)
{
    FILE* f = fopen (caminho, "wb");
    if (f == NULL)
        return -1;
    const uint32_t dados = total * 2 * 4;
    fwrite ("RIFF", 1, 4, f);
    escrever32 (f, 36 + dados);
    fwrite ("WAVEfmt ", 1, 8, f);
    escrever32 (f, 16);
    escrever16 (f, 3); /* IEEE float */
    escrever16 (f, 2);
    escrever32 (f, taxa);
    escrever32 (f, taxa * 8);
    escrever16 (f, 8);
    escrever16 (f, 32);
    fwrite ("data", 1, 4, f);
    escrever32 (f, dados);
    for (jack_nframes_t i = 0; i < total; ++i)
    {
        fwrite (&gravado[0][i], 4, 1, f);
        fwrite (&gravado[1][i], 4, 1, f);
    }
    return fclose (f);
}

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        fprintf (stderr, "usage: %s NAME OUT.wav FRAMES [SECONDS]\n", argv[0]);
        return 2;
    }
    total = (jack_nframes_t) strtoul (argv[3], NULL, 10);
    const double limite = argc > 4 ? atof (argv[4]) : 60.0;
    gravado[0] = calloc (total, sizeof (float));
    gravado[1] = calloc (total, sizeof (float));
    visto = calloc (total, 1);
    if (total == 0 || gravado[0] == NULL || gravado[1] == NULL || visto == NULL)
        return 2;

    jack_client_t* cliente = jack_client_open (argv[1], JackNoStartServer, NULL);
    if (cliente == NULL)
    {
        fprintf (stderr, "gravador: no JACK server\n");
        return 2;
    }
    entradas[0] = jack_port_register (cliente, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    entradas[1] = jack_port_register (cliente, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (cliente, processar, cliente);
    jack_on_shutdown (cliente, desligado, NULL);
    if (entradas[0] == NULL || entradas[1] == NULL || jack_activate (cliente) != 0)
        return 2;
    printf ("READY\n");
    fflush (stdout);

    for (double t = 0; t < limite && ! parar && alcancado < total; t += 0.05)
        usleep (50000);
    const uint32_t taxa = jack_get_sample_rate (cliente);
    jack_deactivate (cliente);

    jack_nframes_t duas = 0;
    for (jack_nframes_t i = 0; i < total; ++i)
        duas += visto[i] > 1;
    printf ("rolled %u cycles, first frame %d, frames filled %u of %u, written twice %u\n", (unsigned) ciclos,
            primeiro == (jack_nframes_t) -1 ? -1 : (int) primeiro, (unsigned) preenchidos, (unsigned) total,
            (unsigned) duas);
    for (unsigned i = 0; i < numSaltos && i < MAX_SALTOS; ++i)
        printf ("transport jumped from frame %u to %u\n", (unsigned) saltos[i][0], (unsigned) saltos[i][1]);
    jack_client_close (cliente);
    if (escreverWav (argv[2], taxa) != 0)
    {
        fprintf (stderr, "gravador: cannot write %s\n", argv[2]);
        return 2;
    }
    return alcancado >= total && preenchidos == total ? 0 : 1;
}
