# The automap's benchmark draws a level of the base data set through the
# test harness.
function(automap_bench_link_harness)
  if(TARGET bench_automap)
    target_link_libraries(bench_automap PRIVATE qvr2testsupport)
    target_compile_definitions(bench_automap PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL automap_bench_link_harness)
