# Cross toolchain: 32-bit Windows with the posix thread model of mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TARVO_TRIPLET i686-w64-mingw32)

set(CMAKE_C_COMPILER ${TARVO_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVO_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVO_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every executable runs under Wine's 32-bit loader through the wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
