# The heads-up screenshot tests draw with the fonts of the base data set and
# compare the screen with the golden pictures in tests/golden.
if(TARGET test_hud_screen)
  if(TARGET qvr2dataset)
    add_dependencies(test_hud_screen qvr2dataset)
  endif()
  target_compile_definitions(test_hud_screen PRIVATE
    QVR2DATA_DIR="${CMAKE_BINARY_DIR}/data"
    QVR2_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
endif()
if(TARGET test_hud_items)
  if(TARGET qvr2dataset)
    add_dependencies(test_hud_items qvr2dataset)
  endif()
  target_compile_definitions(test_hud_items PRIVATE
    QVR2DATA_DIR="${CMAKE_BINARY_DIR}/data"
    QVR2_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
endif()
