# infogen: builds the C++ form of the built-in info tables (sprite names,
# states, object types) from their text definitions in src/info/.
add_executable(infogen ${CMAKE_CURRENT_LIST_DIR}/infogen.cpp)

set(QVR2_INFO_DEFS
  ${CMAKE_SOURCE_DIR}/src/info/sprites.def
  ${CMAKE_SOURCE_DIR}/src/info/states.def
  ${CMAKE_SOURCE_DIR}/src/info/mobjs.def)
set(QVR2_INFO_OUT
  ${CMAKE_BINARY_DIR}/generated/info_enums.h
  ${CMAKE_BINARY_DIR}/generated/info_tables.inc)

add_custom_command(
  OUTPUT ${QVR2_INFO_OUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND infogen ${QVR2_INFO_DEFS} ${QVR2_INFO_OUT}
  DEPENDS infogen ${QVR2_INFO_DEFS}
  COMMENT "Generating the info tables"
  VERBATIM)
add_custom_target(info_tables DEPENDS ${QVR2_INFO_OUT})
add_dependencies(qvr2engine info_tables)
