# The real program with a scripted keyboard, for network games between
# processes that need moves (see launcher/scripted_input_main.cpp); built
# beside the program.
add_executable(qvr2_scripted ${CMAKE_CURRENT_LIST_DIR}/launcher/scripted_input_main.cpp)
target_link_libraries(qvr2_scripted PRIVATE qvr2engine)
set_target_properties(qvr2_scripted PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(test_netproc qvr2 qvr2_scripted)

# Long network games between processes, labelled "long": the three-minute
# game runs everywhere (CI included); the ten-minute soak runs only when
# QVR2_SOAK is set in the environment and is skipped otherwise.
add_executable(net_long ${CMAKE_CURRENT_LIST_DIR}/long/net_long.cpp ${CMAKE_CURRENT_LIST_DIR}/env/test_env.cpp)
target_compile_definitions(net_long PRIVATE
  QVR2_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QVR2_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}"
  QVR2_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
target_link_libraries(net_long PRIVATE qvr2testsupport qvr2engine GTest::gtest GTest::gtest_main)
add_dependencies(net_long qvr2 qvr2_scripted)
gtest_discover_tests(net_long DISCOVERY_TIMEOUT 60 PROPERTIES LABELS long TIMEOUT 1200)
