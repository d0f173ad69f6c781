# The text configuration files: the lexer and typed values, TARVO.CFG with its locations,
# and the application profile with its sections.
list(APPEND TARVO_SHELL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cfglex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cfgfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cfgrecover.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cfgdlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cfgobj.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cfgevent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prf.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prfsect.cpp
)
# The saved dialog definitions ("PDG:" sections) and their requests, read and written with the
# rest of the configuration; built into the program's library, as they call the dialogs.
list(APPEND TARVO_PROGRAM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/savedefs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/savedefreq.cpp
)
