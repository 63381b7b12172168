# The menu tests read the base data set (the first level's lump, the menus'
# pictures); the screen tests compare with the golden pictures in
# tests/golden.
foreach(menu_test test_multi_menu test_menu test_menu_screen test_road_menu test_road_newplayer test_options_menu test_attack_menu test_options_screen)
  if(TARGET ${menu_test})
    if(TARGET qvr2dataset)
      add_dependencies(${menu_test} qvr2dataset)
    endif()
    target_compile_definitions(${menu_test} PRIVATE
      QVR2DATA_DIR="${CMAKE_BINARY_DIR}/data"
      QVR2_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
  endif()
endforeach()

# The menu benchmarks draw with the base data set's pictures.
function(menu_bench_find_data)
  foreach(bench bench_menu bench_attack_menu)
    if(TARGET ${bench})
      target_compile_definitions(${bench} PRIVATE QVR2_BENCH_BINARY_DIR="${CMAKE_BINARY_DIR}")
      if(TARGET qvr2dataset)
        add_dependencies(${bench} qvr2dataset)
      endif()
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL menu_bench_find_data)

# The help-page test writes a lump file of hostile pages.
if(TARGET test_options_menu AND TARGET wadwriter)
  target_link_libraries(test_options_menu PRIVATE wadwriter)
endif()
