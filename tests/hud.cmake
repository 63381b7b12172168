# The heads-up screenshot tests draw with the fonts of the base data set and
# compare the screen with the golden pictures in tests/golden.
foreach(hud_test test_hud_screen test_hud_items test_lua_hud)
  if(TARGET ${hud_test})
    if(TARGET qvr2dataset)
      add_dependencies(${hud_test} qvr2dataset)
    endif()
    target_compile_definitions(${hud_test} PRIVATE
      QVR2DATA_DIR="${CMAKE_BINARY_DIR}/data"
      QVR2_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
  endif()
endforeach()
