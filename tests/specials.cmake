# The sector-special tests that build lump files with the WAD writer.
function(specials_tests_link_wadwriter)
  foreach(user test_spec_ffloors test_anim)
    if(TARGET ${user})
      target_link_libraries(${user} PRIVATE wadwriter)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL specials_tests_link_wadwriter)
