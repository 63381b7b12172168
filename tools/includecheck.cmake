# includecheck: which folders of src/ may include which (the rules are in
# include_rules.txt). ctest runs it as the test source_layout.
add_executable(includecheck ${CMAKE_SOURCE_DIR}/tools/includecheck.cpp)
