# Code-to-name tables and their lookups; the own rows are the .def data files beside them.
list(APPEND TARVO_ACCESS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lookup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lookuptables.cpp
)
