// SPDX-License-Identifier: MIT
#include "autostart/launch.h"

// Hands the arguments to RunLauncher and exits with its status.
int main(int argc, char *argv[])
{
    return autostart::RunLauncher(argc, argv);
}
