# The network verification: the background worker and its requests, the analysis with its
# resolution and problem rules, the result tree and its cells, the picture and its layouts,
# and the network window with its panes; the window's menu and pictures as resources
# (tarvo_network_res, drawn by shell/art/mkart.py from network/verify/art/pictures.txt).
list(APPEND TARVO_NETWORK_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/networker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nethooks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netsearch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netanalysis.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netresolve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netproblems.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netresult.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netlines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netcells.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netlayout.cpp
)
list(APPEND TARVO_NETWORK_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/netpicture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verifypanes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verifywnd.cpp
)

# The window's menu and pictures. Resources reach a program only when it links them itself, so
# they come as objects for the executable to take.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(network_art_dir ${CMAKE_CURRENT_BINARY_DIR}/art)
add_custom_command(
    OUTPUT ${network_art_dir}/art.rc
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/shell/art/mkart.py
            ${CMAKE_CURRENT_LIST_DIR}/art/pictures.txt ${network_art_dir} 901-912
    DEPENDS ${PROJECT_SOURCE_DIR}/shell/art/mkart.py ${CMAKE_CURRENT_LIST_DIR}/art/pictures.txt
    COMMENT "Drawing the network window's pictures")
add_custom_target(tarvo_network_art DEPENDS ${network_art_dir}/art.rc)
enable_language(RC)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/network.rc PROPERTIES
                            OBJECT_DEPENDS ${network_art_dir}/art.rc)
add_library(tarvo_network_res OBJECT ${CMAKE_CURRENT_LIST_DIR}/network.rc)
add_dependencies(tarvo_network_res tarvo_network_art)
target_include_directories(tarvo_network_res PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${network_art_dir})
