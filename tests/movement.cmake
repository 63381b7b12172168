# The movement benchmark runs on a level of the built data set.
function(movement_bench_data_dir)
  if(TARGET bench_movement)
    target_compile_definitions(bench_movement PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL movement_bench_data_dir)
