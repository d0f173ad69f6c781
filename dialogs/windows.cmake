# The object dialog windows: the record and its creation, the window procedure, settings and
# layout, child windows and menus, the plain fields and list views, and the tick. A library of
# their own beside the area's; they reach the shell's actions through DialogShell
# (dlghooks.h).
set(TARVO_DIALOG_WINDOWS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dlgcore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgcreate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgnotify.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgproc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlglayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgchild.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listpaint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgtimer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/seldlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qmlist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/defobj.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fldinput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fldpane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fldact.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgrefresh.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgtitlewnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgoption.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listcont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listcontwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/datapanewnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcfdefn.cpp
)
if(TARVO_WINDOWS)
list(APPEND TARVO_DIALOGS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dlgaccess.cpp
     ${CMAKE_CURRENT_LIST_DIR}/dlgsettings.cpp ${CMAKE_CURRENT_LIST_DIR}/dlghooks.cpp)
add_library(tarvo_dialog_windows STATIC ${TARVO_DIALOG_WINDOWS_SOURCES})
target_include_directories(tarvo_dialog_windows PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarvo_dialog_windows PUBLIC tarvo_dialogs tarvo_access tarvo_dyndialog
                      tarvo_controls tarvo_cnt tarvo_common tarvo_filter jxtables
                      PRIVATE tarvo_warnings)
endif()
