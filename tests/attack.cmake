# Record attack in the real program reads the base data set.
if(TARGET test_road_attack)
  if(TARGET qvr2dataset)
    add_dependencies(test_road_attack qvr2dataset)
  endif()
endif()
