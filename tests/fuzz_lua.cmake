# libFuzzer target for the script interpreter. It needs clang: when clang++
# is present it is built by a direct clang++ call over the interpreter's
# sources (the rest of the build may use another compiler) and run briefly
# by ctest, seeded with the conformance scripts.
find_program(QVR2_LUA_FUZZ_CLANGXX clang++)
if(QVR2_LUA_FUZZ_CLANGXX)
  file(GLOB QVR2_LUA_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/script/*.cpp)
  file(GLOB QVR2_LUA_FUZZ_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/script/*.h)
  set(QVR2_LUA_FUZZ_BIN ${CMAKE_BINARY_DIR}/fuzz_lua)
  add_custom_command(OUTPUT ${QVR2_LUA_FUZZ_BIN}
    COMMAND ${QVR2_LUA_FUZZ_CLANGXX} -std=c++20 -g -O1
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
      -ffp-contract=off -fno-strict-aliasing
      -I${CMAKE_SOURCE_DIR}/src/script
      ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_lua.cpp ${QVR2_LUA_FUZZ_SOURCES}
      -o ${QVR2_LUA_FUZZ_BIN}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_lua.cpp ${QVR2_LUA_FUZZ_SOURCES} ${QVR2_LUA_FUZZ_HEADERS}
    COMMENT "Building the script fuzz target with clang"
    VERBATIM)
  add_custom_target(fuzz_lua ALL DEPENDS ${QVR2_LUA_FUZZ_BIN})
  set(QVR2_LUA_FUZZ_CORPUS ${CMAKE_BINARY_DIR}/fuzz-corpus/fuzz_lua)
  file(MAKE_DIRECTORY ${QVR2_LUA_FUZZ_CORPUS})
  add_test(NAME fuzz_lua
    COMMAND ${QVR2_LUA_FUZZ_BIN} -runs=20000 -max_total_time=60 -timeout=20 -max_len=4096 -close_fd_mask=3
      ${QVR2_LUA_FUZZ_CORPUS} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_lua_seeds ${CMAKE_CURRENT_SOURCE_DIR}/lua)
  set_tests_properties(fuzz_lua PROPERTIES LABELS fuzz TIMEOUT 600)
endif()
