/* An empty ALSA sequencer for programs that refuse to start without /dev/snd/seq (containers, CI).
 * Preloaded (LD_PRELOAD), it takes the place of the calls made on a sequencer handle: opening always
 * succeeds, there are no other clients or ports, nothing ever arrives, and what is sent goes nowhere.
 * The calls on info structures (sizeof, get, set) stay the real library's: they only touch memory.
 * Only opaque pointers cross this boundary, so nothing of the library's headers is needed. */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Each handle returned by snd_seq_open points to one of these, zeroed by calloc, so that handle's
   port and queue numbers both start at 0. */
typedef struct Sequenciador
{
    int tubo[2]; /* a pipe nobody writes into: what poll waits on */
    /* Port and queue counters only ever go up: deleting a port or freeing a queue does not hand
       its number out again. */
    int proximaPorta;
    int proximaFila;
} Sequenciador;

/* Default visibility keeps these symbols exported even under -fvisibility=hidden, so the preloaded
   definitions are the ones the program binds to. */
#define EXPORTA __attribute__ ((visibility ("default")))

EXPORTA int snd_seq_open (void** handle, const char* name, int streams, int mode)
{
    (void) name;
    (void) streams;
    (void) mode;
    Sequenciador* s = calloc (1, sizeof (Sequenciador));
    if (s == NULL)
        return -ENOMEM;
    /* If the pipe cannot be made, the handle is freed and the negative errno comes back, matching
       the negative error codes the sequencer calls return. */
    if (pipe (s->tubo) != 0)
    {
        free (s);
        return -errno;
    }
    /* Close-on-exec keeps child processes from inheriting the pipe. Both ends stay open: with the
       write end closed, poll on the read end would report a hang-up instead of waiting. */
    fcntl (s->tubo[0], F_SETFD, FD_CLOEXEC);
    fcntl (s->tubo[1], F_SETFD, FD_CLOEXEC);
    *handle = s;
    return 0;
}

/* A null handle is accepted and ignored, so closing twice through a cleared pointer returns 0. */
EXPORTA int snd_seq_close (void* handle)
{
    Sequenciador* s = handle;
    if (s != NULL)
    {
        close (s->tubo[0]);
        close (s->tubo[1]);
        free (s);
    }
    return 0;
}

/* 128 is the first client number a user program gets */
EXPORTA int snd_seq_client_id (void* handle) { return handle != NULL ? 128 : -EINVAL; }
EXPORTA int snd_seq_set_client_name (void* handle, const char* name)
{
    (void) handle;
    (void) name;
    return 0;
}
/* Each call returns the next queue number for this handle: 0, then 1, then 2. */
EXPORTA int snd_seq_alloc_queue (void* handle) { return ((Sequenciador*) handle)->proximaFila++; }
EXPORTA int snd_seq_free_queue (void* handle, int q)
{
    (void) handle;
    (void) q;
    return 0;
}
EXPORTA int snd_seq_control_queue (void* handle, int q, int type, int value, void* ev)
{
    (void) handle;
    (void) q;
    (void) type;
    (void) value;
    (void) ev;
    return 0;
}
EXPORTA int snd_seq_create_simple_port (void* handle, const char* name, unsigned caps, unsigned type)
{
    (void) name;
    (void) caps;
    (void) type;
    /* Ports are numbered the same way as queues, starting at 0 per handle, whatever name or
       capabilities are asked for. */
    return ((Sequenciador*) handle)->proximaPorta++;
}
EXPORTA int snd_seq_delete_simple_port (void* handle, int port)
{
    (void) handle;
    (void) port;
    return 0;
}
EXPORTA int snd_seq_drain_output (void* handle)
{
    (void) handle;
    return 0;
}
EXPORTA int snd_seq_drop_input (void* handle)
{
    (void) handle;
    return 0;
}
EXPORTA int snd_seq_drop_output (void* handle)
{
    (void) handle;
    return 0;
}
EXPORTA int snd_seq_event_input (void* handle, void** ev)
{
    (void) handle;
    /* The event pointer is cleared before returning -EAGAIN, so a caller that reads it anyway sees
       no event, and a read loop ends on its first pass. */
    if (ev != NULL)
        *ev = NULL;
    return -EAGAIN;
}
EXPORTA int snd_seq_event_input_pending (void* handle, int fetch)
{
    (void) handle;
    (void) fetch;
    return 0;
}
/* Sent events are accepted and dropped; 0 reports success without anything being queued. */
EXPORTA int snd_seq_event_output (void* handle, void* ev)
{
    (void) handle;
    (void) ev;
    return 0;
}
EXPORTA int snd_seq_event_output_direct (void* handle, void* ev)
{
    (void) handle;
    (void) ev;
    return 0;
}
/* -ENOENT for any client or port number, so lookups of other programs find nothing. */
EXPORTA int snd_seq_get_any_client_info (void* handle, int client, void* info)
{
    (void) handle;
    (void) client;
    (void) info;
    return -ENOENT;
}
EXPORTA int snd_seq_get_any_port_info (void* handle, int client, int port, void* info)
{
    (void) handle;
    (void) client;
    (void) port;
    (void) info;
    return -ENOENT;
}
/* Returns 0 without filling info: the caller gets back whatever the structure already held. */
EXPORTA int snd_seq_get_port_info (void* handle, int port, void* info)
{
    (void) handle;
    (void) port;
    (void) info;
    return 0;
}
EXPORTA int snd_seq_set_port_info (void* handle, int port, void* info)
{
    (void) handle;
    (void) port;
    (void) info;
    return 0;
}
EXPORTA int snd_seq_get_queue_status (void* handle, int q, void* status)
{
    (void) handle;
    (void) q;
    (void) status;
    return 0;
}
EXPORTA int snd_seq_get_queue_tempo (void* handle, int q, void* tempo)
{
    (void) handle;
    (void) q;
    (void) tempo;
    return 0;
}
EXPORTA int snd_seq_set_queue_tempo (void* handle, int q, void* tempo)
{
    (void) handle;
    (void) q;
    (void) tempo;
    return 0;
}
EXPORTA int snd_seq_set_queue_timer (void* handle, int q, void* timer)
{
    (void) handle;
    (void) q;
    (void) timer;
    return 0;
}
EXPORTA int snd_seq_poll_descriptors_count (void* handle, short events)
{
    (void) handle;
    (void) events;
    /* Exactly one descriptor is offered: the pipe's read end. */
    return 1;
}
EXPORTA int snd_seq_poll_descriptors (void* handle, struct pollfd* pfds, unsigned int space, short events)
{
    /* With no room, nothing is written and 0 descriptors are reported. */
    if (space < 1)
        return 0;
    /* Nothing is ever written into the pipe, so poll on this descriptor returns only when its
       timeout runs out. */
    pfds[0].fd = ((Sequenciador*) handle)->tubo[0];
    pfds[0].events = events;
    pfds[0].revents = 0;
    return 1;
}
/* Enumeration loops end on their first call, so no other clients appear. */
EXPORTA int snd_seq_query_next_client (void* handle, void* info)
{
    (void) handle;
    (void) info;
    return -ENOENT;
}
/* The same holds for ports: none appear. */
EXPORTA int snd_seq_query_next_port (void* handle, void* info)
{
    (void) handle;
    (void) info;
    return -ENOENT;
}
/* No port ever has subscribers. */
EXPORTA int snd_seq_query_port_subscribers (void* handle, void* subs)
{
    (void) handle;
    (void) subs;
    return -ENOENT;
}
EXPORTA int snd_seq_remove_events (void* handle, void* rmp)
{
    (void) handle;
    (void) rmp;
    return 0;
}
EXPORTA int snd_seq_subscribe_port (void* handle, void* sub)
{
    (void) handle;
    (void) sub;
    return 0;
}
EXPORTA int snd_seq_unsubscribe_port (void* handle, void* sub)
{
    (void) handle;
    (void) sub;
    return 0;
}
