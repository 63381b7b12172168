# The screenshot tests use the 2D drawing fixture, which builds lump files.
function(screenshot_tests_link_wadwriter)
  if(TARGET test_screenshot)
    target_link_libraries(test_screenshot PRIVATE wadwriter)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL screenshot_tests_link_wadwriter)
