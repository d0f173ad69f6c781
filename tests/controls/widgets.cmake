# The window controls: their geometry and arithmetic without windows, and every control as a
# real window in a test host.
tarvo_add_test(NAME controls_logic_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_winutil_logic.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_toolbar_layout.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_splitter_logic.cpp
    LIBS tarvo_controls)
tarvo_add_test(NAME controls_window_test WINDOW
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_test_helpers.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_winutil_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_caption_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_toolbar_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_splitter_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_list_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_list_composite_window.cpp
    LIBS tarvo_controls)
