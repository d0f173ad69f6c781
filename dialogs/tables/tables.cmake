# The dialog tables (laid out from jx/tables and dialogs/tables), their lookups, object
# records and the building of command messages from them.
list(APPEND TARVO_DIALOGS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pcftabdata.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcftabinit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcftab.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcfrec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcfrectext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcfstore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcfitems.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcfbuild.cpp
)
