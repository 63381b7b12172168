# The host's road runs the program (and its start-up in the test's own
# children) on the base data set, beside the test master server.
if(TARGET test_road_host)
  add_dependencies(test_road_host qvr2)
  if(TARGET qvr2dataset)
    add_dependencies(test_road_host qvr2dataset)
  endif()
endif()
