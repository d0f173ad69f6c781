# Location information: the object caches, the background information refresh and the client
# channel definition built for connecting.
list(APPEND TARVO_ACCESS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/netcache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locinfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jxcd.cpp
)
