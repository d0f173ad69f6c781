# The TRUNO file format (attribute table, writer, readers) and the load/unload engine.
list(APPEND TARVO_TOOLS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/trunofmt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trunoread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/truno.cpp
)
# The load/unload dialog is one of the message tool windows (msgtools.cmake).
if(TARGET tarvo_msgtool_windows)
    target_sources(tarvo_msgtool_windows PRIVATE ${CMAKE_CURRENT_LIST_DIR}/trunodlg.cpp)
endif()
