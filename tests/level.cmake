# The level tests and the level benchmark build their maps and lump files
# with the WAD writer; the benchmark reads the built data set.
function(level_tests_link_wadwriter)
  foreach(user test_level_load test_level_data test_level_thinkers test_level_start bench_level)
    if(TARGET ${user})
      target_link_libraries(${user} PRIVATE wadwriter)
    endif()
  endforeach()
  if(TARGET bench_level)
    target_compile_definitions(bench_level PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL level_tests_link_wadwriter)
