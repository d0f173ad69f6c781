# The tables' tests, built by the Windows build here and by the native build from jx/.
set(JXTABLES_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_jxtab.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_jxtabcmd.cpp)
