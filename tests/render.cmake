# The drawer tests use the 2D drawing tests' screen fixture, which builds
# its palette lumps with the lump writer. The renderer benchmark renders the
# data set's levels through the level harness.
function(render_tests_link)
  if(TARGET test_render_draw)
    target_link_libraries(test_render_draw PRIVATE wadwriter)
  endif()
  if(TARGET bench_render)
    target_sources(bench_render PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/level_harness.cpp)
    target_compile_definitions(bench_render PRIVATE QVR2_DATA_DIR="${CMAKE_BINARY_DIR}/data/")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL render_tests_link)
