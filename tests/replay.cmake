# The Metal race test plays its recording from a lump file it builds.
if(TARGET test_replay)
  target_link_libraries(test_replay PRIVATE wadwriter)
endif()
