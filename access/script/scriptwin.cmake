# The script-command window: its text handling and the window itself. A library of its own
# beside the area's, because the area's tests link a stand-in of its Submit action.
add_library(tarvo_scriptwin STATIC
    ${CMAKE_CURRENT_LIST_DIR}/jxscline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jxscwnd.cpp
)
target_link_libraries(tarvo_scriptwin PUBLIC tarvo_access tarvo_common jx_include
                      PRIVATE tarvo_warnings comdlg32)
target_include_directories(tarvo_scriptwin PUBLIC ${TARVO_AREA_FOLDERS})
