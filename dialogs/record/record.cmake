# The object dialog's record: its creation, the dialog core with its options, the notices the
# dialogs get, the saved-definition binding (in the dialog windows' library), and the access to
# the dialogs, the dialog kinds' settings and the hook tables the program installs (in the
# dialogs library).
list(APPEND TARVO_DIALOG_WINDOWS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dlgcore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgcreate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgnotify.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgoption.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcfdefn.cpp
)
list(APPEND TARVO_DIALOGS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dlgaccess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgsettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlghooks.cpp
)
