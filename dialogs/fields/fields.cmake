# Field input, the fields pane and the default objects of a location: the parts that need no
# command engine go into the dialogs library (the walk of field lines, the comparison with the
# default objects); the defaults cycle and the window parts go into the dialog windows' library.
list(APPEND TARVO_DIALOGS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/defcmp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fldwalk.cpp
)
list(APPEND TARVO_DIALOG_WINDOWS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/defobj.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fldinput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fldpane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fldact.cpp
)
