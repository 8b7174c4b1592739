// tolsim: a simulated Tolvaric chip served to a GDB client over the remote serial protocol.
#include <iostream>

#include "Application.h"

int main(int argc, char** argv) {
    return tolsim::RunTolsim(argc, argv, std::cout, std::cerr);
}
