# The world archive benchmark writes and reads a level of the base data set
# set up through the test harness.
function(netarchive_bench_link_harness)
  if(TARGET bench_netarchive)
    target_link_libraries(bench_netarchive PRIVATE qvr2testsupport)
    target_compile_definitions(bench_netarchive PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL netarchive_bench_link_harness)
