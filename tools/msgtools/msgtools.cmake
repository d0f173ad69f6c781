# The message tool windows: put, publish, load/unload, the user id and password prompt, talk and
# synchronise. Their rules without a window (msgcore, synccore, syncdefs) join the area's library, where
# the unit tests reach them; the windows are a library of their own: they call the object
# dialogs and the dynamic dialogs, and the shell through the dialogs' table (dlghooks.h). The
# TRUNO dialog joins them from its own folder (truno.cmake, which comes after this fragment).
list(APPEND TARVO_TOOLS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/msgcore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/synccore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/syncdefs.cpp
)
if(TARVO_WINDOWS)
    add_library(tarvo_msgtool_windows STATIC
        ${CMAKE_CURRENT_LIST_DIR}/msgwin.cpp
        ${CMAKE_CURRENT_LIST_DIR}/putdlg.cpp
        ${CMAKE_CURRENT_LIST_DIR}/pubdlg.cpp
        ${CMAKE_CURRENT_LIST_DIR}/useriddlg.cpp
        ${CMAKE_CURRENT_LIST_DIR}/talkdlg.cpp
        ${CMAKE_CURRENT_LIST_DIR}/syncdlg.cpp
    )
    target_include_directories(tarvo_msgtool_windows PUBLIC ${TARVO_AREA_FOLDERS})
    target_link_libraries(tarvo_msgtool_windows PUBLIC tarvo_tools tarvo_dialogs
                          tarvo_dialog_windows tarvo_dyndialog tarvo_access tarvo_controls
                          tarvo_common comdlg32 comctl32 PRIVATE tarvo_warnings)
endif()
