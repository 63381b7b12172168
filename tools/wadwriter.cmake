# wadwriter: builds WAD lump files from named lumps (tests, data set builder).
add_library(wadwriter STATIC ${CMAKE_CURRENT_LIST_DIR}/wadwriter.cpp)
target_include_directories(wadwriter PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${LZF_INCLUDE_DIR})
target_link_libraries(wadwriter PUBLIC ${LZF_LIBRARY})

# The lump-file tests and benchmark build their fixtures with it. Their
# targets are made later in the configure run, so link them at its end.
function(wadwriter_link_users)
  foreach(user test_wad bench_wad)
    if(TARGET ${user})
      target_link_libraries(${user} PRIVATE wadwriter)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL wadwriter_link_users)
