// Prints the parameter table for the LV2 build step: one line per parameter, "id<TAB>kind<TAB>description",
// the kind being "continuo" or "seletor".
#include "processor/Parametros.h"

#include <cstdio>

int main()
{
    for (const auto& p : quibador::PARAMS)
        std::printf ("%s\t%s\t%s\n", p.id, p.opcoes == 0 ? "continuo" : "seletor", p.descricao);
    return 0;
}
