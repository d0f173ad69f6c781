# The command servers' tests, built by the native build from jx/admin (the servers run inside
# jxqmd, which is a native program).
set(JXADMIN_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/jxatstore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_jxadmcmd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_jxadmscript.cpp)
