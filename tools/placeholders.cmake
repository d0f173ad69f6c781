# Placeholders of the message tools' services that are not built yet (the export): each tells
# the operator plainly that the feature is not available. Only the program and its tests link
# them.
add_library(tarvo_tools_placeholders STATIC
    ${CMAKE_CURRENT_LIST_DIR}/placeholders/exportplaceholder.cpp
)
target_include_directories(tarvo_tools_placeholders PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarvo_tools_placeholders PUBLIC tarvo_access tarvo_common
                      PRIVATE tarvo_warnings)
