# qvr2lua: command-line runner of script files with the standard libraries.
add_executable(qvr2lua ${CMAKE_SOURCE_DIR}/tools/luarun.cpp)
target_link_libraries(qvr2lua PRIVATE qvr2script)
