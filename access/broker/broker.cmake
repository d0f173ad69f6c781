# The publish/subscribe broker administration: the inquiries of the broker's subscribers and
# publishers and the reading of its publications. A library of its own beside the request
# processor, so that tests of the road of a request keep their own stand-in of it.
add_library(tarvo_broker STATIC
    ${CMAKE_CURRENT_LIST_DIR}/broker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/brokerpub.cpp
)
target_link_libraries(tarvo_broker PUBLIC tarvo_requests tarvo_access tarvo_controls tarvo_common
                      jx_include PRIVATE tarvo_warnings)
target_include_directories(tarvo_broker PUBLIC ${TARVO_AREA_FOLDERS})
