# The sound tests build their sound and song lumps into small lump files.
foreach(t test_sound_backend test_sound_system)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE wadwriter)
  endif()
endforeach()
