# The level tests build their maps and lump files with the WAD writer.
foreach(t test_level_load test_level_data test_level_start)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE wadwriter)
  endif()
endforeach()
