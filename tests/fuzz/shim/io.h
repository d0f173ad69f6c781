// The C runtime's descriptor calls the configuration writer uses, for the native fuzz build.
#pragma once

#include <cstdint>
#include <cstdio>

int _fileno(FILE* stream);
intptr_t _get_osfhandle(int fd);
