# The window controls: window utilities, caption texts, toolbar, splitter layout and the list,
# title and progress controls, and the display colours' table.
list(APPEND TARVO_CONTROLS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/winscroll.cpp
    ${CMAKE_CURRENT_LIST_DIR}/winplace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/winmsg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/caption.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbctl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bagsplit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bagsplitwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mylistbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listcomposite.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colourtab.cpp
)
