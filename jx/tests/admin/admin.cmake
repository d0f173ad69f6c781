# Tests of the queue manager's administrative side: the command servers against a running
# engine, events, channels between two queue managers, and the tools that drive them.
tarvo_add_test(NAME jx_admin_test
    SOURCES admin/test_cmdserver.cpp admin/test_events.cpp admin/test_channels.cpp
        admin/test_channel_peers.cpp
        admin/test_scriptserver.cpp admin/test_broker.cpp admin/test_clusters.cpp
    LIBS jxserver jxclient TIMEOUT 300)
target_include_directories(jx_admin_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/admin)

tarvo_add_test(NAME jx_admin_tools_test SOURCES admin/test_tools_net.cpp
    LIBS jxtools jx_include TIMEOUT 300)
target_include_directories(jx_admin_tools_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(jx_admin_tools_test PRIVATE JXT_JXQMD="$<TARGET_FILE:jxqmd>"
    JXT_JXQMCTL="$<TARGET_FILE:jxqmctl>"
    JXT_DEMO_NET="${PROJECT_SOURCE_DIR}/jx/net/demo.jxnet"
    JXT_VERIFY4_NET="${PROJECT_SOURCE_DIR}/jx/net/verify4.jxnet"
    JXT_RUN_SH="${PROJECT_SOURCE_DIR}/scripts/run.sh")
add_dependencies(jx_admin_tools_test jxqmd jxqmctl)

# The inquiry benchmark: a program that prints its timings (scripts/bench.sh runs it), not a
# test.
add_executable(jx_inquiry_bench admin/bench_inquiry.cpp)
target_link_libraries(jx_inquiry_bench PRIVATE jxserver jxclient gtest gtest_main tarvo_warnings)
target_include_directories(jx_inquiry_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/admin)
