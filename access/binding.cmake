# Library binding, command messages, locations and the location tree.
list(APPEND TARVO_ACCESS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pcfmsg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/location.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loccheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jxbind.cpp
    ${CMAKE_CURRENT_LIST_DIR}/accesshooks.cpp
)
# The services of the object dialogs, the network verification, the message tools and the
# shell's profile (with the window utilities' font record) that this code calls are declared
# in headers of their own areas.
list(APPEND TARVO_ACCESS_INCLUDES
    ${CMAKE_CURRENT_LIST_DIR}/../dialogs
    ${CMAKE_CURRENT_LIST_DIR}/../network
    ${CMAKE_CURRENT_LIST_DIR}/../tools
    ${CMAKE_CURRENT_LIST_DIR}/../shell
    ${CMAKE_CURRENT_LIST_DIR}/../controls
)
