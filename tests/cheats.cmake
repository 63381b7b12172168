# The network test of the local commands runs the real program, the client
# with a scripted keyboard.
if(TARGET test_cheats_net)
  add_dependencies(test_cheats_net qvr2 qvr2_scripted)
endif()
