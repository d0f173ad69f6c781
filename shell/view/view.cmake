# The location view: the tree of locations and their objects, its export, the location
# settings and their window, the client locations and the network definitions (in the
# program's library).
list(APPEND TARVO_PROGRAM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/locview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loctree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locexport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locsettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locsetwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locclient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netdef.cpp
)
