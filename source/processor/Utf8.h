#pragma once

#include <cstddef>
#include <cstring>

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

// Whether every '&' in an XML text starts one of XML's own entities or a character reference (&amp; &lt;
// &gt; &quot; &apos; &#NN; &#xHH;), all that our files and states ever hold: the framework's reader takes
// any other as an external entity, and reads past its buffer on some.
inline bool soEntidadesDoXml (const char* texto, size_t tamanho)
{
    for (size_t i = 0; i < tamanho; ++i)
    {
        if (texto[i] != '&')
            continue;
        const auto resta = tamanho - i;
        const auto comeca = [&] (const char* nome) { return resta >= std::strlen (nome) && std::memcmp (texto + i, nome, std::strlen (nome)) == 0; };
        if (comeca ("&amp;") || comeca ("&lt;") || comeca ("&gt;") || comeca ("&quot;") || comeca ("&apos;"))
            continue;
        if (! comeca ("&#"))
            return false;
        size_t j = i + 2;
        const bool hexa = j < tamanho && texto[j] == 'x';
        if (hexa)
            ++j;
        const size_t inicio = j;
        while (j < tamanho && j - inicio < 8
               && ((texto[j] >= '0' && texto[j] <= '9') || (hexa && ((texto[j] >= 'a' && texto[j] <= 'f') || (texto[j] >= 'A' && texto[j] <= 'F')))))
            ++j;
        if (j == inicio || j >= tamanho || texto[j] != ';')
            return false;
    }
    return true;
}
} // namespace quibador
