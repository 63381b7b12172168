# The KDF tests and benchmark build their add-on files with the WAD writer.
function(kdf_tests_link_wadwriter)
  foreach(user test_kdf_dataset test_kdf_media test_kdf_unlocks bench_kdf)
    if(TARGET ${user})
      target_link_libraries(${user} PRIVATE wadwriter)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kdf_tests_link_wadwriter)
