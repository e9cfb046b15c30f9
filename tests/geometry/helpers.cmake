# The hatch drawing tests start the built `plandor` program: its path as a definition, and it is built first.
if(TARGET test_geometry_hatch_drawings)
  target_compile_definitions(test_geometry_hatch_drawings PRIVATE PLANDOR_EXE="$<TARGET_FILE:plandor>")
  add_dependencies(test_geometry_hatch_drawings plandor)
endif()
