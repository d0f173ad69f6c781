# The program: start-up and shutdown, the main window, actions, menus, the authorities file,
# the command line, the debug window and the location view (tarvo_program), and TARVO.exe with
# its resources (drawn by art/mkart.py from art/pictures.txt).
set(TARVO_PROGRAM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/authority.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hooks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/debugwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loctree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locexport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locsettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locsetwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locclient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colours.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colourwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prefcore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preftables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prefwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printcore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printdraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printdlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printprev.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printloc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/savedefs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/savedefreq.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netdef.cpp
)
