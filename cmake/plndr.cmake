# The converter as a library: libplndr.so, the four calls of app/plndr.h over the portable libraries, and the
# README's C example built against it. Included by the top-level CMakeLists.txt.
#
# Only the four calls are exported (cmake/plndr.map): the core's own names stay inside the library, so a
# program that links a copy of the core itself (the test programs do) cannot mix the two copies' state.
add_library(plndr SHARED ${CMAKE_CURRENT_SOURCE_DIR}/cmake/empty.cpp)
target_link_libraries(plndr PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,plandor_app>")
target_link_options(plndr PRIVATE -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/plndr.map
                    -Wl,--no-undefined)
set_target_properties(plndr PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/plndr.map)
if(TARGET plandor_default_fonts)
  add_dependencies(plndr plandor_default_fonts)
endif()

# The README's example: a C program that links the library alone, through its header.
add_executable(plndr_example ${CMAKE_CURRENT_SOURCE_DIR}/example_client/example.c)
target_include_directories(plndr_example PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app)
target_link_libraries(plndr_example PRIVATE plndr)
set_target_properties(plndr_example PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
