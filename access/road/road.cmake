# The road of a request: queue access and the open-handle cache, the location threads, put
# requests, load/unload jobs, command dispatch with its pending requests, and reply processing.
list(APPEND TARVO_ACCESS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qaccess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qmchoose.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jxthread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/replydrain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jxconnect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/putreq.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcfcmd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcfreply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcftimes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/talkline.cpp
)
# The put date and time of dead-letter headers, the window helpers, and the dynamic dialog of
# the queue manager chooser.
list(APPEND TARVO_ACCESS_LIBS tarvo_controls tarvo_dyndialog)
