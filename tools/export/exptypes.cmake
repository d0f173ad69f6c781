# The export types offered by the windows that export definitions.
list(APPEND TARVO_TOOLS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/exptypes.cpp
)
