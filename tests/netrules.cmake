# The rules of the game between processes: the real program, its scripted
# twin, and add-ons written by the test.
if(TARGET test_net_rules)
  target_link_libraries(test_net_rules PRIVATE wadwriter)
  add_dependencies(test_net_rules qvr2 qvr2_scripted)
endif()
