# The OpenGL view against the software renderer's pictures: the colour
# add-on is written with the lump writer, and the levels come from the
# data set. The OpenGL view's benchmark draws the data set's levels in a
# window of its own through the tests' level harness and OpenGL screen.
if(TARGET test_render_parity)
  target_link_libraries(test_render_parity PRIVATE wadwriter)
  if(TARGET qvr2dataset)
    add_dependencies(test_render_parity qvr2dataset)
  endif()
endif()

function(glview_bench_link)
  if(TARGET bench_glview)
    target_sources(bench_glview PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/level_harness.cpp
                   ${CMAKE_SOURCE_DIR}/tests/support/gl_screen.cpp ${CMAKE_SOURCE_DIR}/tests/support/virtual_display.cpp)
    target_include_directories(bench_glview PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_compile_definitions(bench_glview PRIVATE QVR2_DATA_DIR="${CMAKE_BINARY_DIR}/data/")
    if(TARGET qvr2dataset)
      add_dependencies(bench_glview qvr2dataset)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL glview_bench_link)
