# The add-on author's road: the test builds its add-on with the WAD writer
# and runs the program and its scripted twin. Its two-minute network game
# carries the label "long", as the other long games do.
if(TARGET test_road_addon)
  target_link_libraries(test_road_addon PRIVATE wadwriter)
  add_dependencies(test_road_addon qvr2 qvr2_scripted)
  set(road_addon_labels ${CMAKE_CURRENT_BINARY_DIR}/road_addon_labels.cmake)
  # The discovered tests' file names them in test_road_addon_TESTS.
  file(WRITE ${road_addon_labels}
    "set(long RoadAddon.AddedWhileRunningItPlaysInStepForTwoMinutesWithALateJoiner)\n"
    "list(FIND test_road_addon_TESTS \${long} at)\n"
    "if(at GREATER -1)\n"
    "  set_tests_properties(\${long} PROPERTIES LABELS long)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${road_addon_labels})
endif()
