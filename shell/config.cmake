# The text configuration files: the lexer and typed values, TARVO.CFG with its locations,
# and the application profile with its sections.
list(APPEND TARVO_SHELL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cfglex.cpp
)
