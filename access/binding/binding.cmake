# Library binding, command messages, locations and the location tree.
list(APPEND TARVO_ACCESS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pcfmsg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/location.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loccheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jxbind.cpp
    ${CMAKE_CURRENT_LIST_DIR}/accesshooks.cpp
)
# The window utilities' font record and the text utilities come from the controls below.
list(APPEND TARVO_ACCESS_LIBS tarvo_controls)
