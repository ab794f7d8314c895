#pragma once

#include <cstddef>

namespace quibador
{
// Whether bytes are UTF-8 as the standard defines it: no overlong forms, surrogates or code points past
// U+10FFFF, no sequence cut short. The framework's own check lets overlong forms through ("\xe0\x80\x80"),
// which its string conversion then reads and writes past its buffer: text from outside (a file, a saved
// state, the command line) is checked here first.
inline bool utf8Valido (const char* texto, size_t tamanho)
{
    const auto* b = reinterpret_cast<const unsigned char*> (texto);
    for (size_t i = 0; i < tamanho;)
    {
        const unsigned c = b[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned minimo = 0, ponto = 0;
        if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            minimo = 0x80;
            ponto = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            minimo = 0x800;
            ponto = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            minimo = 0x10000;
            ponto = c & 0x07;
        }
        else
        {
            return false;
        }
        if (tamanho - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned d = b[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            ponto = (ponto << 6) | (d & 0x3F);
        }
        if (ponto < minimo || ponto > 0x10FFFF || (ponto >= 0xD800 && ponto <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
} // namespace quibador
