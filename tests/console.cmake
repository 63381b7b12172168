# The console tests build a palette lump file with the WAD writer.
if(TARGET test_console AND TARGET wadwriter)
  target_link_libraries(test_console PRIVATE wadwriter)
endif()
