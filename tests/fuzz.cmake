# libFuzzer targets. They need clang, so they are built in a build tree of
# their own (this same source, compiled by clang with coverage
# instrumentation and the sanitizers) and run briefly by ctest over a
# corpus. Adding a target is one line in the list below:
#   qvr2_fuzz_target(<name> <source in tests/> [SEEDS <seed directory>])
# The harness may fill its corpus itself: it gets the corpus directory in
# QVR2_FUZZ_CORPUS, empty on the first run.

set(QVR2_FUZZ_RUNS 20000 CACHE STRING "Inputs each fuzz target tries under ctest")
set(QVR2_FUZZ_TARGETS "")

function(qvr2_fuzz_target name source)
  cmake_parse_arguments(FUZZ "" "SEEDS" "" ${ARGN})
  if(QVR2_FUZZ_BUILD)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${source})
    target_link_libraries(${name} PRIVATE qvr2engine wadwriter)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    set(seeds "")
    if(FUZZ_SEEDS)
      set(seeds ${CMAKE_CURRENT_LIST_DIR}/${FUZZ_SEEDS})
    endif()
    add_test(NAME ${name}
      COMMAND ${CMAKE_BINARY_DIR}/fuzz/tests/${name} -runs=${QVR2_FUZZ_RUNS} -max_total_time=60 -timeout=120 -close_fd_mask=3 ${corpus} ${seeds})
    # A single input may take long on a loaded machine; a real hang still
    # fails through the test's own time limit.
    set_tests_properties(${name} PROPERTIES
      TIMEOUT 600
      ENVIRONMENT "QVR2_FUZZ_CORPUS=${corpus};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy"
      LABELS fuzz)
  endif()
  set(QVR2_FUZZ_TARGETS ${QVR2_FUZZ_TARGETS} ${name} PARENT_SCOPE)
endfunction()

find_program(QVR2_CLANG clang)
find_program(QVR2_CLANGXX clang++)

if(QVR2_FUZZ_BUILD OR (QVR2_CLANG AND QVR2_CLANGXX))
  qvr2_fuzz_target(fuzz_wad fuzz_wad.cpp)
  qvr2_fuzz_target(fuzz_command fuzz_command.cpp SEEDS fixtures/fuzz_command)
  qvr2_fuzz_target(fuzz_lua fuzz_lua.cpp SEEDS lua)
  qvr2_fuzz_target(fuzz_level fuzz_level.cpp)
  qvr2_fuzz_target(fuzz_kdf fuzz_kdf.cpp SEEDS fixtures/fuzz_kdf)
  qvr2_fuzz_target(fuzz_packet fuzz_packet.cpp)
  qvr2_fuzz_target(fuzz_sprites fuzz_sprites.cpp)
  qvr2_fuzz_target(fuzz_animated fuzz_animated.cpp)
  qvr2_fuzz_target(fuzz_animdefs fuzz_animdefs.cpp SEEDS fixtures/fuzz_animdefs)
  qvr2_fuzz_target(fuzz_netcmd fuzz_netcmd.cpp SEEDS fixtures/fuzz_netcmd)
  qvr2_fuzz_target(fuzz_replay fuzz_replay.cpp)
  qvr2_fuzz_target(fuzz_ghost fuzz_ghost.cpp)
  qvr2_fuzz_target(fuzz_gamedata fuzz_gamedata.cpp)
  qvr2_fuzz_target(fuzz_saveslot fuzz_saveslot.cpp)
  qvr2_fuzz_target(fuzz_netarchive fuzz_netarchive.cpp)
  qvr2_fuzz_target(fuzz_glcache fuzz_glcache.cpp)
  qvr2_fuzz_target(fuzz_menumsg fuzz_menumsg.cpp)
  qvr2_fuzz_target(fuzz_cutscene fuzz_cutscene.cpp)
  qvr2_fuzz_target(fuzz_luahost fuzz_luahost.cpp SEEDS lua)
  qvr2_fuzz_target(fuzz_devcmd fuzz_devcmd.cpp SEEDS fixtures/fuzz_devcmd)
  qvr2_fuzz_target(fuzz_mserv fuzz_mserv.cpp)
  qvr2_fuzz_target(fuzz_md2 fuzz_md2.cpp)
  qvr2_fuzz_target(fuzz_luaarchive fuzz_luaarchive.cpp)
endif()
# The message box is drawn with the base data set's font.
if(QVR2_FUZZ_BUILD AND TARGET fuzz_menumsg)
  target_compile_definitions(fuzz_menumsg PRIVATE QVR2_FUZZ_DATADIR="${CMAKE_BINARY_DIR}/data/")
  add_dependencies(fuzz_menumsg qvr2dataset)
endif()
# The cutscene screen draws with the base data set's pictures and font.
if(QVR2_FUZZ_BUILD AND TARGET fuzz_cutscene)
  target_compile_definitions(fuzz_cutscene PRIVATE QVR2_FUZZ_DATADIR="${CMAKE_BINARY_DIR}/data/")
  add_dependencies(fuzz_cutscene qvr2dataset)
endif()
# Script add-ons run on the base data set's first level.
if(QVR2_FUZZ_BUILD AND TARGET fuzz_luahost)
  target_compile_definitions(fuzz_luahost PRIVATE QVR2_FUZZ_DATADIR="${CMAKE_BINARY_DIR}/data/")
  add_dependencies(fuzz_luahost qvr2dataset)
endif()
# The world archive's reader loads the base data set's first level.
if(QVR2_FUZZ_BUILD AND TARGET fuzz_netarchive)
  target_compile_definitions(fuzz_netarchive PRIVATE QVR2_FUZZ_DATADIR="${CMAKE_BINARY_DIR}/data/")
  add_dependencies(fuzz_netarchive qvr2dataset)
endif()

if(NOT QVR2_FUZZ_BUILD AND QVR2_CLANG AND QVR2_CLANGXX AND QVR2_FUZZ_TARGETS)
  include(ExternalProject)
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    # Share the outer make's job slots.
    set(fuzz_build_command $(MAKE) -C <BINARY_DIR> ${QVR2_FUZZ_TARGETS})
  else()
    set(fuzz_build_command ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 4 --target ${QVR2_FUZZ_TARGETS})
  endif()
  ExternalProject_Add(qvr2fuzz
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
    CMAKE_ARGS
      -DCMAKE_C_COMPILER=${QVR2_CLANG}
      -DCMAKE_CXX_COMPILER=${QVR2_CLANGXX}
      -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
      -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
      -DCMAKE_BUILD_TYPE=Debug
      -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link
      # Tables computed at compile time need more steps than clang allows by default.
      "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -fconstexpr-steps=1000000000"
      -DQVR2_SANITIZE=ON
      -DQVR2_FUZZ_BUILD=ON
      # Another optimisation level for the data set builder than this
      # tree's, so that the data set comparison below covers both.
      -DQVR2DATA_OPTIMIZE=-O0
      -DQVR2_TESTS=ON
      -DQVR2_BENCHMARKS=OFF
    BUILD_COMMAND ${fuzz_build_command}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endif()

# The base data set must be byte-identical whatever compiler and
# optimisation level built its builder: the digests built into the program
# would refuse any other. This tree and the clang tree above each build
# their own; compare them file by file.
if(NOT QVR2_FUZZ_BUILD AND TARGET qvr2fuzz)
  add_test(NAME dataset_same_on_every_compiler
    COMMAND ${CMAKE_COMMAND}
      -DFIRST=${CMAKE_BINARY_DIR}/data
      -DSECOND=${CMAKE_BINARY_DIR}/fuzz/data
      "-DFILES=qvr2.wad;zones.dta;player.dta;rings.dta;patch.dta;music.dta"
      -P ${CMAKE_CURRENT_LIST_DIR}/support/compare_datasets.cmake)
endif()
# The script section's reader runs on the base data set's first level.
if(QVR2_FUZZ_BUILD AND TARGET fuzz_luaarchive)
  target_compile_definitions(fuzz_luaarchive PRIVATE QVR2_FUZZ_DATADIR="${CMAKE_BINARY_DIR}/data/")
  add_dependencies(fuzz_luaarchive qvr2dataset)
endif()
