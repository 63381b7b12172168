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

# The proving ground's golden pictures once more, with the renderer's own
# code built optimised and without the sanitizers, as a release build draws
# it: an optimiser that changes a pixel fails here, in every test run, and
# not only in the benchmark. The renderer's objects come first, so the
# engine library's copies of them are never linked.
if(TARGET test_render)
  file(GLOB QVR2_RENDERER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/render/r_*.cpp
       ${CMAKE_SOURCE_DIR}/src/level/r_geometry.cpp)
  add_executable(test_render_optimised ${CMAKE_CURRENT_SOURCE_DIR}/test_render.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/env/test_env.cpp ${QVR2_RENDERER_SOURCES})
  set_source_files_properties(${QVR2_RENDERER_SOURCES} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                              PROPERTIES COMPILE_OPTIONS "-O3;-DNDEBUG;-fno-sanitize=all")
  target_compile_definitions(test_render_optimised PRIVATE
    QVR2_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QVR2_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QVR2_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  target_link_libraries(test_render_optimised PRIVATE qvr2testsupport qvr2engine GTest::gtest GTest::gtest_main
                        GTest::gmock)
  add_test(NAME RenderOptimised.ProvingGroundMatchesItsGoldenPictures
           COMMAND test_render_optimised --gtest_filter=RenderTest.ProvingGroundMatchesItsGoldenPictures)
endif()
