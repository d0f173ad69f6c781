# The filter language. Its engine is pure logic behind small interfaces, so the native build has
# it too (its tests run there under the address and undefined-behaviour sanitizers); the Windows
# build adds the named filters' store and the binding to the dialog tables.
set(TARVO_FILTER_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/filttok.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filtparse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filteval.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filtcode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filtfunc.cpp
)
# Compiled programs go to the trace file on Windows; the native build has none.
if(TARVO_WINDOWS)
    list(APPEND TARVO_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/filttrace.cpp)
else()
    list(APPEND TARVO_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/filtnotrace.cpp)
endif()
if(NOT TARGET tarvo_filter)
    add_library(tarvo_filter STATIC ${TARVO_FILTER_SOURCES})
    target_include_directories(tarvo_filter PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(tarvo_filter PRIVATE tarvo_warnings)
    if(TARVO_WINDOWS)
        target_link_libraries(tarvo_filter PRIVATE tarvo_common)
    endif()
    if(NOT TARVO_WINDOWS AND NOT TARVO_FUZZ)
        set(filter_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all
            -fno-omit-frame-pointer)
        target_compile_options(tarvo_filter PUBLIC ${filter_sanitizers})
        target_link_options(tarvo_filter PUBLIC ${filter_sanitizers})
    endif()
endif()
if(TARVO_WINDOWS)
    list(APPEND TARVO_DIALOGS_SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/filtstore.cpp
        ${CMAKE_CURRENT_LIST_DIR}/filtfields.cpp
        ${CMAKE_CURRENT_LIST_DIR}/filtmgr.cpp
        ${CMAKE_CURRENT_LIST_DIR}/filtsink.cpp
        ${CMAKE_CURRENT_LIST_DIR}/evtypes.cpp
        ${CMAKE_CURRENT_LIST_DIR}/filtevent.cpp
        ${CMAKE_CURRENT_LIST_DIR}/listfilt.cpp
    )
endif()
