# Test helpers: GoogleTest from the system's sources, built with whichever compiler this
# build uses, and one function that adds a test executable of an area.
set(TARVO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")

if(BUILD_TESTING AND NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${TARVO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

include(GoogleTest)

# tarvo_test_folders(): the tests of an area live in folders that mirror the area's own
# (tests/dialogs/lists, tests/access/road, ...), with the fixtures several of them share at the
# top. Their headers are included by name alone from any of the folders, so this makes the
# directory of the calling CMakeLists.txt and each folder below it include directories of every
# target made there.
function(tarvo_test_folders)
    tarvo_folders(folders ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY INCLUDE_DIRECTORIES
                 ${folders})
endfunction()

# tarvo_add_test(NAME name SOURCES ... LIBS ... [WINDOW] [TIMEOUT s] [LABELS ...])
# WINDOW marks tests that create windows. Each of their processes runs alone on an X display
# with a Wine desktop (cmake/wine-run.sh, tests/harness/testdesktop.cpp): one of the displays
# scripts/test.sh hands out as ctest resources, or one of its own; windows of two processes on
# one desktop contend for the foreground, the mouse capture and the pixels they read back. So
# they run side by side like the others.
function(tarvo_add_test)
    cmake_parse_arguments(T "WINDOW" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest tarvo_warnings)
    set(T_ENV "")
    if(T_WINDOW)
        target_link_libraries(${T_NAME} PRIVATE tarvo_test_window_main)
        list(APPEND T_LABELS window)
        set(T_ENV ENVIRONMENT TARVO_OWN_DISPLAY=1 RESOURCE_GROUPS displays:1)
    elseif(TARVO_WINDOWS)
        target_link_libraries(${T_NAME} PRIVATE tarvo_test_main)
    else()
        target_link_libraries(${T_NAME} PRIVATE gtest_main)
    endif()
    # A test passes when GoogleTest says so: under Wine a process that dies of a stack overflow
    # can still end with exit code 0.
    if(T_LABELS)
        list(JOIN T_LABELS "\\;" T_LABEL_LIST)
        set(T_LABELS LABELS "${T_LABEL_LIST}")
    endif()
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_ENV}
                   PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\." ${T_LABELS})
endfunction()
