# Every engine function is defined once: a real module and a leftover
# stand-in must never both provide it.
add_test(NAME engine_symbols_unique
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_unique_symbols.sh ${CMAKE_NM} $<TARGET_FILE:qvr2engine>)
