# The drawer tests use the 2D drawing tests' screen fixture, which builds
# its palette lumps with the lump writer. The renderer benchmark renders the
# data set's levels through the level harness and checks its frames against
# the golden pictures of the tests.
function(render_tests_link)
  foreach(user test_render_draw test_render_skins)
    if(TARGET ${user})
      target_link_libraries(${user} PRIVATE wadwriter)
    endif()
  endforeach()
  if(TARGET bench_render)
    target_sources(bench_render PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/level_harness.cpp)
    target_compile_definitions(bench_render PRIVATE QVR2_DATA_DIR="${CMAKE_BINARY_DIR}/data/"
                               QVR2_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL render_tests_link)
