# Placeholders of the object dialogs' services that are not built yet: each tells the operator
# plainly that the feature is not available. One small file per service group, so that the
# part that builds it replaces the file; only the program and its tests link them.
add_library(tarvo_dialogs_placeholders STATIC
    ${CMAKE_CURRENT_LIST_DIR}/placeholders/dlgwindows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/placeholders/dlgcolours.cpp
)
target_include_directories(tarvo_dialogs_placeholders PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                           PRIVATE ${PROJECT_SOURCE_DIR}/shell ${PROJECT_SOURCE_DIR}/controls)
target_link_libraries(tarvo_dialogs_placeholders PUBLIC tarvo_access tarvo_common
                      PRIVATE tarvo_warnings)
