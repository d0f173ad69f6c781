# The object dialog windows: the window procedure, settings and layout, child windows and
# menus, the plain fields and list views, and the tick. With the record's and the fields'
# window parts (record.cmake and fields.cmake, which come before this fragment in name order)
# a library of their own beside the area's; they reach the shell's actions through DialogShell
# (dlghooks.h).
list(APPEND TARVO_DIALOG_WINDOWS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dlgproc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlglayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgchild.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listpaint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgtimer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/seldlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qmlist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgrefresh.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgtitlewnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listcont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listcontwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/datapanewnd.cpp
)
if(TARVO_WINDOWS)
add_library(tarvo_dialog_windows STATIC ${TARVO_DIALOG_WINDOWS_SOURCES})
target_include_directories(tarvo_dialog_windows PUBLIC ${TARVO_AREA_FOLDERS})
target_link_libraries(tarvo_dialog_windows PUBLIC tarvo_dialogs tarvo_access tarvo_dyndialog
                      tarvo_controls tarvo_cnt tarvo_common tarvo_filter jxtables
                      PRIVATE tarvo_warnings)
endif()
