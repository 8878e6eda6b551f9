// SPDX-License-Identifier: MIT
#include "window/startup.h"

// Hands the arguments to RunSuggerimento and exits with its result.
int main(int argc, char *argv[])
{
    return RunSuggerimento(argc, argv);
}
