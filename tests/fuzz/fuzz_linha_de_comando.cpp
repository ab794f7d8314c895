// The command lines of the render tool and the Standalone: arguments made from the input's bytes (split at
// zero bytes, any byte inside, invalid UTF-8 included) read by both parsers, as a shell would hand them.
// Nothing may crash; a line the Standalone accepts has only known options and a tempo in its range, and
// the render tool either accepts a line or says why not.
#include "Comum.h"

#include "../../tools/render/Render.h"
#include "standalone/LinhaDeComando.h"
#include "standalone/Relogio.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    iniciarJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* dados, size_t tamanho)
{
    if (tamanho > 4096)
        return -1;
    std::vector<std::string> argumentos;
    juce::StringArray argumentosJuce;
    const auto* inicio = reinterpret_cast<const char*> (dados);
    const auto* fim = inicio + tamanho;
    while (inicio < fim && argumentos.size() < 64)
    {
        const auto* zero = std::find (inicio, fim, '\0');
        argumentos.emplace_back (inicio, zero);
        // As the tool's main reads argv.
        argumentosJuce.add (juce::String::fromUTF8 (argumentos.back().c_str()));
        inicio = zero + 1;
    }

    const auto opcoes = lerOpcoes (argumentos);
    if (opcoes.erro.empty())
    {
        if (opcoes.tempo)
            EXIGIR (std::isfinite (*opcoes.tempo) && *opcoes.tempo >= Relogio::TEMPO_MIN && *opcoes.tempo <= Relogio::TEMPO_MAX,
                    "tempo %g accepted", *opcoes.tempo);
        for (const auto& a : argumentos)
            EXIGIR (a.rfind ("--", 0) == 0 || a == "-h" || opcoes.tempo, "'%s' accepted", a.c_str());
    }

    std::ostringstream erro;
    const int codigo = conferirArgumentosRender (argumentosJuce, erro);
    EXIGIR (codigo == 0 || codigo == 2, "exit code %d", codigo);
    EXIGIR ((codigo == 2) == ! erro.str().empty(), "code %d with message '%s'", codigo, erro.str().c_str());
    return 0;
}
