# The program: start-up and shutdown, the main window, actions, menus, the authorities file,
# the command line, the hook tables it installs and the debug window (tarvo_program), and
# TARVO.exe with its resources (drawn by art/mkart.py from art/pictures.txt). The location
# view, the print, the preferences and the saved dialog definitions add their sources to the
# same library from their own folders.
list(APPEND TARVO_PROGRAM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/authority.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hooks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/debugwnd.cpp
)
