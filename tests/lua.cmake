# Script conformance: each tests/lua/NAME.lua runs under qvr2lua and its
# output (standard output, then for a failing run the exit status and the
# error text) must equal tests/lua/NAME.expected.
file(GLOB QVR2_LUA_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/lua/*.lua)
foreach(script ${QVR2_LUA_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME lua.${name}
    COMMAND ${CMAKE_COMMAND}
      -DRUNNER=$<TARGET_FILE:qvr2lua>
      -DSCRIPT=${name}.lua
      -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/lua/${name}.expected
      -P ${CMAKE_CURRENT_SOURCE_DIR}/lua/compare.cmake
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/lua)
  set_tests_properties(lua.${name} PROPERTIES TIMEOUT 120)
endforeach()

# The script host tests build their add-on files with the WAD writer.
if(TARGET test_lua_host)
  target_link_libraries(test_lua_host PRIVATE wadwriter)
endif()
if(TARGET test_lua_hud)
  target_link_libraries(test_lua_hud PRIVATE wadwriter)
endif()
if(TARGET test_lua_process)
  target_link_libraries(test_lua_process PRIVATE wadwriter)
  add_dependencies(test_lua_process qvr2)
endif()

# Script commands and state in a network game of separate processes.
if(TARGET test_lua_net)
  target_link_libraries(test_lua_net PRIVATE wadwriter)
  add_dependencies(test_lua_net qvr2 qvr2_scripted)
endif()

# The script benchmark runs its crowd in a level of the base data set.
function(lua_bench_link_harness)
  if(TARGET bench_lua)
    target_link_libraries(bench_lua PRIVATE qvr2testsupport)
    target_compile_definitions(bench_lua PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
  # The script section of the world archive is written for MAP01's crowd.
  if(TARGET bench_luaarchive)
    target_link_libraries(bench_luaarchive PRIVATE qvr2testsupport)
    target_compile_definitions(bench_luaarchive PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
  # The HUD drawers' benchmark draws on the heads-up tests' screen.
  if(TARGET bench_luahud)
    target_link_libraries(bench_luahud PRIVATE qvr2testsupport)
    target_compile_definitions(bench_luahud PRIVATE QVR2DATA_DIR="${CMAKE_BINARY_DIR}/data")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL lua_bench_link_harness)
