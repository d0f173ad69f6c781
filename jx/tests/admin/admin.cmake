# Tests of the queue manager's administrative side: the command servers against a running
# engine, events, channels between two queue managers, and the tools that drive them.
tarvo_add_test(NAME jx_admin_test
    SOURCES admin/test_cmdserver.cpp admin/test_events.cpp admin/test_channels.cpp
    LIBS jxserver jxclient TIMEOUT 300)
target_include_directories(jx_admin_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/admin)
