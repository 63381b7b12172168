# The player benchmark runs its players in a level of the base data set
# through the test harness.
function(player_bench_link_harness)
  if(TARGET bench_player)
    target_link_libraries(bench_player PRIVATE qvr2testsupport)
    target_compile_definitions(bench_player PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL player_bench_link_harness)
