# The end-text test reads its screen from a small lump file.
target_link_libraries(test_misc PRIVATE wadwriter)
