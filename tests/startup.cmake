# The start-up tests run the real program on the base data set: both are
# built before them.
if(TARGET test_startup)
  add_dependencies(test_startup qvr2)
  # The bad-input cases build malformed levels into lump files.
  target_link_libraries(test_startup PRIVATE wadwriter)
  if(TARGET qvr2dataset)
    add_dependencies(test_startup qvr2dataset)
  endif()
endif()

# The wipe tests build their fade-mask lumps into small lump files.
if(TARGET test_startup_wipe)
  target_link_libraries(test_startup_wipe PRIVATE wadwriter)
endif()
