# An area's parts each live in a folder of their own (dialogs/lists, access/road, ...) with a
# fragment beside their sources: a *.cmake file that appends to the area's variables. This
# includes them all, in the order of their paths, and first sets TARVO_AREA_FOLDERS to the
# area's folders, the include directories its libraries publish (a header is included by its
# name alone, wherever in the area it lives).
macro(tarvo_include_fragments)
    file(GLOB _tarvo_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake
         ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cmake)
    list(SORT _tarvo_fragments)
    set(TARVO_AREA_FOLDERS)
    foreach(_tarvo_fragment IN LISTS _tarvo_fragments)
        get_filename_component(_tarvo_folder ${_tarvo_fragment} DIRECTORY)
        list(APPEND TARVO_AREA_FOLDERS ${_tarvo_folder})
    endforeach()
    list(REMOVE_DUPLICATES TARVO_AREA_FOLDERS)
    foreach(_tarvo_fragment IN LISTS _tarvo_fragments)
        include(${_tarvo_fragment})
    endforeach()
endmacro()

# tarvo_folders(out dir...): each directory named and the folders right below it, as include
# directories (an area's top and its parts' folders, or an area's tests and theirs).
function(tarvo_folders out)
    set(folders)
    foreach(dir IN LISTS ARGN)
        list(APPEND folders ${dir})
        file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
        foreach(entry IN LISTS entries)
            if(IS_DIRECTORY ${entry})
                list(APPEND folders ${entry})
            endif()
        endforeach()
    endforeach()
    set(${out} ${folders} PARENT_SCOPE)
endfunction()
