# The tally screen tests draw with the base data set and compare the screen
# with the golden pictures in tests/golden.
if(TARGET test_inter_screen)
  if(TARGET qvr2dataset)
    add_dependencies(test_inter_screen qvr2dataset)
  endif()
  target_compile_definitions(test_inter_screen PRIVATE
    QVR2DATA_DIR="${CMAKE_BINARY_DIR}/data"
    QVR2_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
endif()
