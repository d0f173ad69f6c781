# Fuzz targets: parsers of outside input, run under libFuzzer with AddressSanitizer and UBSan.
# They are built by the fuzz build only (scripts/fuzz.sh: a native clang build in build/fuzz,
# every source compiled with the sanitizers and the fuzzer's coverage instrumentation).
option(TARVO_FUZZ "Build the fuzz targets (native, clang, libFuzzer and the sanitizers)" OFF)
set(TARVO_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz target runs as a test")

if(TARVO_FUZZ AND NOT TARGET fuzzers)
    enable_testing()
    add_custom_target(fuzzers)
endif()

# tarvo_add_fuzzer(NAME name SOURCES ... [LIBS ...] [CORPUS dir])
# The target defines LLVMFuzzerTestOneInput. CORPUS is its seed corpus (by default corpus/<name>
# beside the CMakeLists.txt); the seeds are read, never written: new inputs go to a scratch copy
# and a crash leaves its input in build/fuzz/artifacts/<name>/.
function(tarvo_add_fuzzer)
    if(NOT TARVO_FUZZ)
        return()
    endif()
    cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
    if(NOT F_CORPUS)
        set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} tarvo_warnings)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${F_NAME})
    add_test(NAME fuzz.${F_NAME}
        COMMAND ${PROJECT_SOURCE_DIR}/cmake/fuzz-run.sh $<TARGET_FILE:${F_NAME}> ${F_CORPUS}
                ${CMAKE_BINARY_DIR}/artifacts/${F_NAME} ${TARVO_FUZZ_SECONDS})
    set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS fuzz
        TIMEOUT 0)
endfunction()
