# The story-screen tests draw with the base data set's pictures and compare
# with the golden pictures in tests/golden.
foreach(story_test test_story test_road_story)
  if(TARGET ${story_test})
    if(TARGET qvr2dataset)
      add_dependencies(${story_test} qvr2dataset)
    endif()
    target_compile_definitions(${story_test} PRIVATE
      QVR2DATA_DIR="${CMAKE_BINARY_DIR}/data"
      QVR2_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
  endif()
endforeach()

# The story benchmark draws with the base data set's pictures.
function(story_bench_find_data)
  if(TARGET bench_story)
    target_compile_definitions(bench_story PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(TARGET qvr2dataset)
      add_dependencies(bench_story qvr2dataset)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL story_bench_find_data)
