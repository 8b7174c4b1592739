// tolflash: a command-line debugger host that loads the flash plug-in and drives it against a target.
#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <iostream>

#include "Application.h"

int main(int argc, char** argv) {
    return tolflash::RunTolflash(argc, argv, std::cout, std::cerr, isatty(fileno(stdout)) != 0);
}
