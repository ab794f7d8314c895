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
    const auto* inicio = reinterpret_cast<const char*> (dados);
    const auto* fim = inicio + tamanho;
    while (inicio < fim && argumentos.size() < 64)
    {
        const auto* zero = std::find (inicio, fim, '\0');
        argumentos.emplace_back (inicio, zero);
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

    // As the tool's main reads argv (its name first).
    std::vector<const char*> argv { "quibador-render" };
    for (const auto& a : argumentos)
        argv.push_back (a.c_str());
    std::ostringstream erro;
    const auto argumentosJuce = argumentosDeArgv (int (argv.size()), argv.data(), erro);
    if (! argumentosJuce)
    {
        EXIGIR (! erro.str().empty(), "refused without a message");
        return 0;
    }
    EXIGIR (argumentosJuce->size() == int (argumentos.size()), "%d arguments of %d", argumentosJuce->size(), int (argumentos.size()));
    const int codigo = conferirArgumentosRender (*argumentosJuce, erro);
    EXIGIR (codigo == 0 || codigo == 2, "exit code %d", codigo);
    EXIGIR ((codigo == 2) == ! erro.str().empty(), "code %d with message '%s'", codigo, erro.str().c_str());
    return 0;
}
