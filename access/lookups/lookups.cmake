# Code-to-name tables and their lookups; the own rows are the .def data files beside them.
list(APPEND TARVO_ACCESS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lookup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lookuptables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lookupfap.cpp
)
# The lookups give the message formatter its names (lookupfap.cpp).
list(APPEND TARVO_ACCESS_LIBS tarvo_fapparse)
