# The interface tests, built by the Windows build here and by the native build from jx/.
set(JXINTERFACE_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_jxconst.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_jxstruct.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_jxapi.cpp)
