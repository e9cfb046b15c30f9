# The link check: one small program per folder library that takes every object of that library (whole
# archive) and links it with only the folders below it, as the library declares them. A call from a lower
# folder into a higher one leaves a symbol unresolved and fails the build. Run again by ctest.
set(plandor_link_folders core dwgkit geometry engine fonts app)
foreach(folder ${plandor_link_folders})
  set(target link_check_${folder})
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/link_check.cpp)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,plandor_${folder}>")
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_check)
endforeach()
