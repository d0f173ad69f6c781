# The web listener's pure core: requests read from bytes, paths, heads, escaping, page links,
# Host names, the slowing of password guesses and the templates' expansion. It is pure logic,
# so the native build has it too (its tests run there under the address and undefined-behaviour
# sanitizers); the Windows build adds the TCP server, the sending of answers and the password
# hash through the system's cryptography to it.
set(TARVO_HTTPCORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/httpcore.cpp)
if(TARVO_WINDOWS)
    list(APPEND TARVO_HTTPCORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ccx.cpp
        ${CMAKE_CURRENT_LIST_DIR}/httpsend.cpp ${CMAKE_CURRENT_LIST_DIR}/httpauth.cpp)
endif()
add_library(tarvo_httpcore STATIC ${TARVO_HTTPCORE_SOURCES})
target_include_directories(tarvo_httpcore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarvo_httpcore PRIVATE tarvo_warnings)
if(TARVO_WINDOWS)
    target_link_libraries(tarvo_httpcore PUBLIC ws2_32 bcrypt)
elseif(NOT TARVO_FUZZ)
    set(httpcore_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    target_compile_options(tarvo_httpcore PUBLIC ${httpcore_sanitizers})
    target_link_options(tarvo_httpcore PUBLIC ${httpcore_sanitizers})
endif()
