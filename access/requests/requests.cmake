# The request processor: the system's own requests between copies (message requests, event
# and console requests routed to the event monitoring), their replies, the trusted senders,
# and the peer messages of monitoring. A library of its own beside the area's, so that tests
# of the road of a request keep their own stand-in of the processor.
add_library(tarvo_requests STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ownreq.cpp
    ${CMAKE_CURRENT_LIST_DIR}/peermsg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/msgreq.cpp
)
target_link_libraries(tarvo_requests PUBLIC tarvo_access tarvo_broker tarvo_controls tarvo_common
                      jx_include PRIVATE tarvo_warnings)
target_include_directories(tarvo_requests PUBLIC ${TARVO_AREA_FOLDERS})
