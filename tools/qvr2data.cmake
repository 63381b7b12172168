# qvr2data: builds the base data set (qvr2.wad and the .dta files) from the
# text sources and procedural art under tools/qvr2data/, and the header of
# the digests that start-up verifies. Part of `all`; the engine depends on
# the header, so the data and the program it is checked by are always built
# together.
file(GLOB QVR2DATA_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/qvr2data/*.cpp)
add_executable(qvr2data ${QVR2DATA_SOURCES} ${CMAKE_SOURCE_DIR}/src/core/md5.cpp
  ${CMAKE_SOURCE_DIR}/src/sound/sounds.cpp)
target_include_directories(qvr2data PRIVATE ${CMAKE_CURRENT_LIST_DIR}/qvr2data ${QVR2_INCLUDE_DIRS})
target_link_libraries(qvr2data PRIVATE wadwriter)
# The tables take a few hundred million small steps: optimise even in
# debug trees. The output must not depend on the level; a tree may pick
# another one to prove that (the clang tree the tests build does).
set(QVR2DATA_OPTIMIZE -O2 CACHE STRING "Optimisation flag the data set builder is compiled with")
target_compile_options(qvr2data PRIVATE ${QVR2DATA_OPTIMIZE})

find_program(QVR2_ZDBSP zdbsp REQUIRED)

file(GLOB_RECURSE QVR2DATA_CONTENT CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/qvr2data/content/*)
file(GLOB QVR2DATA_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/info/*.def)

set(QVR2_DATA_DIR ${CMAKE_BINARY_DIR}/data)
set(QVR2_DATA_FILES
  ${QVR2_DATA_DIR}/qvr2.wad ${QVR2_DATA_DIR}/zones.dta ${QVR2_DATA_DIR}/player.dta
  ${QVR2_DATA_DIR}/rings.dta ${QVR2_DATA_DIR}/patch.dta)
set(QVR2_DATA_DIGESTS ${CMAKE_BINARY_DIR}/generated/qvr2_datadigests.h)

add_custom_command(
  OUTPUT ${QVR2_DATA_FILES}
  # The header is only rewritten when a digest changes, so that an
  # unchanged data set does not recompile its users.
  BYPRODUCTS ${QVR2_DATA_DIGESTS}
  COMMAND qvr2data --content ${CMAKE_CURRENT_LIST_DIR}/qvr2data/content --root ${CMAKE_SOURCE_DIR}
          --zdbsp ${QVR2_ZDBSP} --out ${QVR2_DATA_DIR} --digests ${QVR2_DATA_DIGESTS}
  DEPENDS qvr2data ${QVR2DATA_CONTENT} ${QVR2DATA_TABLES}
  COMMENT "Building the base data set"
  VERBATIM)
add_custom_target(qvr2dataset ALL DEPENDS ${QVR2_DATA_FILES})
add_dependencies(qvr2engine qvr2dataset)

# The data set test runs the builder itself and reads the built files.
function(qvr2data_link_users)
  if(TARGET test_dataset)
    add_dependencies(test_dataset qvr2dataset)
    target_compile_definitions(test_dataset PRIVATE
      QVR2DATA_EXE="$<TARGET_FILE:qvr2data>"
      QVR2DATA_CONTENT="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/qvr2data/content"
      QVR2DATA_ROOT="${CMAKE_SOURCE_DIR}"
      QVR2DATA_DIR="${CMAKE_BINARY_DIR}/data"
      QVR2DATA_ZDBSP="${QVR2_ZDBSP}")
    target_link_libraries(test_dataset PRIVATE wadwriter)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qvr2data_link_users)
