# Helpers of the engine tests.
# fake_shiftlib: a stand-in for the optional version-conversion library, built as the shared object the program
# loads from its folder (libshiftlib.so). The tests copy it into a scratch program folder.
add_library(fake_shiftlib SHARED ${CMAKE_CURRENT_LIST_DIR}/fake_shiftlib.cpp)
set_target_properties(fake_shiftlib PROPERTIES
  OUTPUT_NAME shiftlib
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/engine/fake_shiftlib
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/engine/fake_shiftlib)

# The conversion tests find the library through this definition, and need it built first.
if(TARGET test_engine_temp_drawing)
  target_compile_definitions(test_engine_temp_drawing PRIVATE
    FAKE_SHIFTLIB_PATH="$<TARGET_FILE:fake_shiftlib>")
  add_dependencies(test_engine_temp_drawing fake_shiftlib)
endif()
