# The source layout: no file at the top of src/, and every include between
# folders allowed by tools/include_rules.txt.
add_test(NAME source_layout
  COMMAND includecheck ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools/include_rules.txt)

# The check fails where it must: an include against the layers, and a file
# left at the top of src/.
add_test(NAME source_layout_refuses_upward_include
  COMMAND includecheck ${CMAKE_CURRENT_LIST_DIR}/fixtures/layout/src ${CMAKE_CURRENT_LIST_DIR}/fixtures/layout/rules.txt)
set_tests_properties(source_layout_refuses_upward_include PROPERTIES
  PASS_REGULAR_EXPRESSION "core/m_bad.cpp:2: core/ may not include ui/ \\(m_menu.h\\)"
  FAIL_REGULAR_EXPRESSION "ui/m_menu.cpp")
add_test(NAME source_layout_refuses_top_level_file
  COMMAND includecheck ${CMAKE_CURRENT_LIST_DIR}/fixtures/layout/toplevel/src ${CMAKE_CURRENT_LIST_DIR}/fixtures/layout/rules.txt)
set_tests_properties(source_layout_refuses_top_level_file PROPERTIES
  PASS_REGULAR_EXPRESSION "src/stray.cpp lies at the top of src/")
