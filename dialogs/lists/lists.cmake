# The lists of the object dialogs: replies stored into list areas and detail records, the list
# update with its columns, titles, sorting and sizing, and the dialog's title and status line.
list(APPEND TARVO_DIALOGS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/replyparm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listfield.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listarea.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgreply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlgtitle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listkeys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listcols.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listmove.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listupd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colsize.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compare.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selcmd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/datapane.cpp
)
