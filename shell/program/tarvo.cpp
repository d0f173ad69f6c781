// TARVO.exe: the program's entry point.
#include <windows.h>

#include <cstdlib>

#include "shell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return TarvoMain(instance, __argc, __argv);
}
