# The info table generator stops on broken definitions instead of writing
# tables that would compile into something else.
set(INFOGEN_FIX ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/infogen)
set(INFOGEN_OUT ${CMAKE_CURRENT_BINARY_DIR}/infogen_check)
file(MAKE_DIRECTORY ${INFOGEN_OUT})
add_test(NAME InfoGen.AcceptsWellFormedDefinitions
  COMMAND infogen ${INFOGEN_FIX}/sprites.def ${INFOGEN_FIX}/states_good.def ${INFOGEN_FIX}/mobjs_good.def
          ${INFOGEN_OUT}/enums.h ${INFOGEN_OUT}/tables.inc)
foreach(bad states_badnext states_twice states_badsprite states_badframe)
  add_test(NAME InfoGen.Refuses_${bad}
    COMMAND infogen ${INFOGEN_FIX}/sprites.def ${INFOGEN_FIX}/${bad}.def ${INFOGEN_FIX}/mobjs_good.def
            ${INFOGEN_OUT}/enums.h ${INFOGEN_OUT}/tables.inc)
  set_tests_properties(InfoGen.Refuses_${bad} PROPERTIES WILL_FAIL TRUE)
endforeach()
foreach(bad mobjs_badfield mobjs_twice)
  add_test(NAME InfoGen.Refuses_${bad}
    COMMAND infogen ${INFOGEN_FIX}/sprites.def ${INFOGEN_FIX}/states_good.def ${INFOGEN_FIX}/${bad}.def
            ${INFOGEN_OUT}/enums.h ${INFOGEN_OUT}/tables.inc)
  set_tests_properties(InfoGen.Refuses_${bad} PROPERTIES WILL_FAIL TRUE)
endforeach()
