# The TRUNO file format (attribute table, writer, readers) and the load/unload engine.
list(APPEND TARVO_TOOLS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/trunofmt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trunoread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/truno.cpp
)
