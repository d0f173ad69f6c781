# The preferences: their values and tables, the preferences window and the colour schemes with
# their chooser (in the program's library).
list(APPEND TARVO_PROGRAM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/colours.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colourwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prefcore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preftables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prefwnd.cpp
)
