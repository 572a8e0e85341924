#include "ProcessEnd.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

void EndOwnProcess(int code)
{
    // _exit skips the stdio buffers; what was printed must still arrive.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(code);
}
