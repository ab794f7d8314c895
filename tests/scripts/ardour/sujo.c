/* Preloaded into ardour7-lua, whose Lua has no reading of the session's modified flag: Ardour's
 * Session::set_dirty(), which the rest of Ardour calls through the dynamic linker, appends a line to the
 * file named by QUIBADOR_SUJO each time it is called, then does what it does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

void _ZN6ARDOUR7Session9set_dirtyEv (void* sessao);

void _ZN6ARDOUR7Session9set_dirtyEv (void* sessao)
{
    static void (*original) (void*) = NULL;
    if (original == NULL)
        *(void**) &original = dlsym (RTLD_NEXT, "_ZN6ARDOUR7Session9set_dirtyEv");
    const char* caminho = getenv ("QUIBADOR_SUJO");
    if (caminho != NULL)
    {
        const int fd = open (caminho, O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd >= 0)
        {
            if (write (fd, "set_dirty\n", 10) != 10)
                (void) 0;
            close (fd);
        }
    }
    if (original != NULL)
        original (sessao);
}
