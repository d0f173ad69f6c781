# The object dialog windows: the record and its creation, the window procedure, settings and
# layout, child windows and menus, the plain fields and list views, and the tick.
list(APPEND TARVO_DIALOGS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dlgaccess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgcore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgcreate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgproc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlglayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgchild.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgtimer.cpp
)
