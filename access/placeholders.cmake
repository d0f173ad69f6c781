# Placeholders of the command engine's services that other parts build (the broker): each
# does nothing or reports plainly that the feature is not available. One small file per
# service group, so that the part that builds it replaces the file; only
# the program and its tests link them, after the area's library.
add_library(tarvo_access_placeholders STATIC
    ${CMAKE_CURRENT_LIST_DIR}/placeholders/brokerplaceholder.cpp
)
target_link_libraries(tarvo_access_placeholders PUBLIC tarvo_common jx_include
                      PRIVATE tarvo_warnings)
target_include_directories(tarvo_access_placeholders PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           ${PROJECT_SOURCE_DIR}/shell ${PROJECT_SOURCE_DIR}/dialogs
                           ${PROJECT_SOURCE_DIR}/controls)
