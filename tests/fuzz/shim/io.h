// The C runtime's descriptor calls the configuration and TRUNO writers use, for the native
// fuzz build.
#pragma once

#include <cstdint>
#include <cstdio>

int _fileno(FILE* stream);
intptr_t _get_osfhandle(int fd);
int _commit(int fd);
int64_t _telli64(int fd);
int _chsize_s(int fd, int64_t size);
int _fseeki64(FILE* stream, int64_t offset, int origin);
