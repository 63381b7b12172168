# The OpenGL view against the software renderer's pictures: the colour
# add-on is written with the lump writer, and the levels come from the
# data set.
if(TARGET test_render_parity)
  target_link_libraries(test_render_parity PRIVATE wadwriter)
  if(TARGET qvr2dataset)
    add_dependencies(test_render_parity qvr2dataset)
  endif()
endif()

# The road's level part in both renderers writes the colour add-on with the
# lump writer and runs the real program on the data set.
if(TARGET test_road_opengl)
  target_link_libraries(test_road_opengl PRIVATE wadwriter)
  if(TARGET qvr2dataset)
    add_dependencies(test_road_opengl qvr2dataset)
  endif()
endif()
