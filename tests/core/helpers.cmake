# Helpers of the core tests.
# argv_recorder: a tiny program that the launcher tests start; it writes the arguments it received to a file,
# so a test can see that every argument arrived intact.
add_executable(argv_recorder ${CMAKE_CURRENT_LIST_DIR}/argv_recorder.cpp)
set_target_properties(argv_recorder PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/core/argv_recorder)

if(TARGET test_core_launch)
  target_compile_definitions(test_core_launch PRIVATE ARGV_RECORDER_PATH="$<TARGET_FILE:argv_recorder>")
  add_dependencies(test_core_launch argv_recorder)
endif()
