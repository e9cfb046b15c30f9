# The converter library for Windows callers, plndr.dll, and its example client runpdr.exe, built with Wine's
# winelib beside the Win32 front end. Included by the top-level CMakeLists.txt when PLANDOR_WIN32 is on.
#
# plndr.dll: example_client/plndr_dll.cpp (the stdcall calls listed in example_client/plndr.exports, compiled and
# linked by wineg++, which takes the list as the DLL's export file) over the portable libraries, which stay host code as in plandor.exe. runpdr.exe: a pure winelib
# program (example_client/runpdr.cpp, runpdr.rc) that loads plndr.dll from its own folder. Results in the
# build folder: plndr.dll.so, runpdr.exe.so.
if(NOT WIN32)
  if(NOT PLANDOR_WINEGXX OR NOT PLANDOR_WRC)
    include(${CMAKE_CURRENT_LIST_DIR}/winelib-toolchain.cmake)
  endif()
  set(runpdr_launcher ${CMAKE_CURRENT_SOURCE_DIR}/cmake/winelib-launcher.sh ${PLANDOR_WINEGXX})
  set(example_dir ${CMAKE_CURRENT_SOURCE_DIR}/example_client)

  # wineg++ knows an export file by its file name ending: the list goes to the build folder under that name.
  set(plndr_exports ${CMAKE_CURRENT_BINARY_DIR}/plndr.dll.spec)
  configure_file(${example_dir}/plndr.exports ${plndr_exports} COPYONLY)
  add_library(plndr_dll SHARED ${example_dir}/plndr_dll.cpp)
  target_compile_definitions(plndr_dll PRIVATE PLANDOR_WINELIB=1)
  target_link_options(plndr_dll PRIVATE ${plndr_exports})
  target_link_libraries(plndr_dll PRIVATE plandor_portable -loleaut32)
  set_target_properties(plndr_dll PROPERTIES
    PREFIX "" OUTPUT_NAME plndr.dll SUFFIX .so NO_SONAME ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    CXX_COMPILER_LAUNCHER "${runpdr_launcher}"
    CXX_LINKER_LAUNCHER "${runpdr_launcher}"
    LINK_DEPENDS ${plndr_exports})

  # The library finds its fonts beside it, as the converter does.
  if(TARGET plandor_default_fonts)
    add_dependencies(plndr_dll plandor_default_fonts)
  endif()

  set(runpdr_res ${CMAKE_CURRENT_BINARY_DIR}/runpdr.res)
  add_custom_command(OUTPUT ${runpdr_res}
    COMMAND ${PLANDOR_WRC} -I${example_dir} -o ${runpdr_res} ${example_dir}/runpdr.rc
    DEPENDS ${example_dir}/runpdr.rc ${example_dir}/runpdr_res.h
    COMMENT "Compiling example_client/runpdr.rc"
    VERBATIM)
  add_custom_target(runpdr_resources DEPENDS ${runpdr_res})
  add_executable(runpdr ${example_dir}/runpdr.cpp)
  add_dependencies(runpdr runpdr_resources plndr_dll)
  target_compile_options(runpdr PRIVATE -fPIC)
  target_link_options(runpdr PRIVATE -mwindows)
  target_link_libraries(runpdr PRIVATE ${runpdr_res} -lcomdlg32 -luser32 -loleaut32)
  set_target_properties(runpdr PROPERTIES
    SUFFIX .exe
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    CXX_COMPILER_LAUNCHER "${runpdr_launcher}"
    CXX_LINKER_LAUNCHER "${runpdr_launcher}"
    LINK_DEPENDS ${runpdr_res})

  # The test's driver of runpdr's form (tests/app/runpdr_wine.sh starts both).
  add_executable(runpdr_driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/app/runpdr_driver.cpp)
  add_dependencies(runpdr_driver runpdr)
  target_compile_options(runpdr_driver PRIVATE -fPIC)
  target_link_libraries(runpdr_driver PRIVATE -luser32)
  set_target_properties(runpdr_driver PROPERTIES
    SUFFIX .exe
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    CXX_COMPILER_LAUNCHER "${runpdr_launcher}"
    CXX_LINKER_LAUNCHER "${runpdr_launcher}")
endif()
