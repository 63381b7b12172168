# The object benchmark runs its crowd in a level of the base data set through
# the test harness.
function(mobj_bench_link_harness)
  if(TARGET bench_mobj)
    target_link_libraries(bench_mobj PRIVATE qvr2testsupport)
    target_compile_definitions(bench_mobj PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mobj_bench_link_harness)
