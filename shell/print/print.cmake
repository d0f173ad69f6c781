# Printing: the page layout and drawing, the print dialog and preview, the printing of
# locations and the print file (in the program's library).
list(APPEND TARVO_PROGRAM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/printcore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printdraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printdlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printprev.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printloc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printfile.cpp
)
