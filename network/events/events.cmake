# The event monitoring: the definitions and their tables, the formatting of an event's values,
# the reader threads, the processing of an event, the request commands and their replies, the
# console and the log file cache.
list(APPEND TARVO_NETWORK_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/eventdefs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eventtab.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eventfmt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eventproc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eventthread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eventcmd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eventreply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/console.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filecache.cpp
)
