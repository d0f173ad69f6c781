# An area's parts each keep their source list in a fragment of their own: a *.cmake file in the
# area's directory that appends to the area's variables. This includes them all, in name order.
macro(tarvo_include_fragments)
    file(GLOB _tarvo_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
    list(SORT _tarvo_fragments)
    foreach(_tarvo_fragment IN LISTS _tarvo_fragments)
        include(${_tarvo_fragment})
    endforeach()
endmacro()
