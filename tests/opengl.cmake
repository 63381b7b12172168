# The OpenGL level preparation tests write their generated levels as lump
# files.
function(opengl_tests_link_wadwriter)
  foreach(user test_hw_trick)
    if(TARGET ${user})
      target_link_libraries(${user} PRIVATE wadwriter)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL opengl_tests_link_wadwriter)
