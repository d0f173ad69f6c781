# The export of definitions: the forms and their line writer, the export dialog, the export
# after a list refresh and the scheduled export with its job queue.
list(APPEND TARVO_TOOLS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/expwrite.cpp
    ${CMAKE_CURRENT_LIST_DIR}/expobject.cpp
    ${CMAKE_CURRENT_LIST_DIR}/explist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/expfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/expdlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/expauto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/expsched.cpp
    ${CMAKE_CURRENT_LIST_DIR}/expjob.cpp
)
