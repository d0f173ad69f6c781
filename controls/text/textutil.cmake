# Text, wildcard, hexadecimal, put date and time, duration utilities and the rate counter.
list(APPEND TARVO_CONTROLS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/textutil.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texthex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texttime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ratewindow.cpp
)
