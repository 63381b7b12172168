# The 2D drawing tests build their palette and picture lumps into small
# lump files.
function(video_tests_link_wadwriter)
  foreach(user test_video_screen test_video_patch test_video_font bench_video)
    if(TARGET ${user})
      target_link_libraries(${user} PRIVATE wadwriter)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL video_tests_link_wadwriter)
