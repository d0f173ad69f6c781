# Script commands of mainframe queue managers: the conversion of command messages to script
# text and the parsing of the queue manager's answers back into reply records, both driven by
# the object dialogs' tables.
list(APPEND TARVO_ACCESS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/jxscconv.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jxscparse.cpp
)
