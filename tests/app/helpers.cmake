# The end-to-end tests start the built `plandor` program: its path as a definition, and it is built first.
if(TARGET test_app_cli)
  target_compile_definitions(test_app_cli PRIVATE PLANDOR_EXE="$<TARGET_FILE:plandor>")
  add_dependencies(test_app_cli plandor)
endif()
if(TARGET test_app_textx)
  target_compile_definitions(test_app_textx PRIVATE PLANDOR_EXE="$<TARGET_FILE:plandor>")
  add_dependencies(test_app_textx plandor)
endif()
