# The master-server tests run the program and its scripted-keyboard build
# beside a test master server.
if(TARGET test_mserv_process)
  add_dependencies(test_mserv_process qvr2 qvr2_scripted)
  if(TARGET qvr2dataset)
    add_dependencies(test_mserv_process qvr2dataset)
  endif()
endif()
