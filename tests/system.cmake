# The system tests build a small lump file to check the end text on quitting.
target_link_libraries(test_system PRIVATE wadwriter)
