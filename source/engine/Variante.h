#pragma once

// The engine is built twice, with exact math (QUIBADOR_MATEMATICA_EXATA, the reference) and with fast
// math (the default, in every shipped build); see Matematica.h. Each build lives in its own inline
// namespace, so that one program can hold both: the accuracy test and the benchmark compare them.
#if defined(QUIBADOR_MATEMATICA_EXATA)
    #define QUIBADOR_MOTOR exata
#else
    #define QUIBADOR_MOTOR rapida
#endif
