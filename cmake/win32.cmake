# The Win32 front end `plandor.exe`: the sources of app/win32/ plus the portable libraries and the resources
# of resources/plandor.rc. Included by the top-level CMakeLists.txt when PLANDOR_WIN32 is on.
#
# On Windows it is an ordinary GUI executable. On Linux it is a winelib program: the app/win32/ sources are
# compiled and the program linked by wineg++ (through cmake/winelib-launcher.sh, so CMake keeps its own
# dependency tracking), the resources compiled by wrc, and the portable libraries linked in as they are
# (host code, Unix paths). The front end converts the paths of its dialogs to Unix paths at its boundary.
# Results in <build>: plandor.exe (with winelib: plandor.exe.so, the program, and plandor.exe, a start
# script) and plandor_win32_tests.exe, the front end's test program (every front-end file but the entry
# point, with tests/app/win32_frontend_test.cpp), which opens the real templates with their procedures.
# plandor_winelib_program(<target> <output name> <sources...>) makes further winelib programs the same way.

file(GLOB plandor_win32_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/win32/*.cpp)
set(plandor_win32_front_end ${plandor_win32_srcs})
list(FILTER plandor_win32_front_end EXCLUDE REGEX "/winmain\\.cpp$")
set(plandor_win32_libs user32 gdi32 comdlg32 comctl32 shell32 advapi32)

if(WIN32)
  enable_language(RC)
  add_executable(plandor_win32 WIN32 ${plandor_win32_srcs} ${CMAKE_CURRENT_SOURCE_DIR}/resources/plandor.rc)
  target_link_libraries(plandor_win32 PRIVATE plandor_portable ${plandor_win32_libs})
  set_target_properties(plandor_win32 PROPERTIES OUTPUT_NAME plandor SUFFIX .exe
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  return()
endif()

if(NOT PLANDOR_WINEGXX OR NOT PLANDOR_WRC)
  include(${CMAKE_CURRENT_LIST_DIR}/winelib-toolchain.cmake)
endif()
if(NOT PLANDOR_WINEGXX OR NOT PLANDOR_WRC)
  message(FATAL_ERROR "PLANDOR_WIN32 needs Wine's wineg++ and wrc (Debian: wine64-tools, libwine-dev)")
endif()

# Resources: wrc finds Wine's Windows headers itself.
set(plandor_res ${CMAKE_CURRENT_BINARY_DIR}/plandor.res)
file(GLOB plandor_res_deps CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/*)
add_custom_command(OUTPUT ${plandor_res}
  COMMAND ${PLANDOR_WRC} -I${CMAKE_CURRENT_SOURCE_DIR}/resources -I${CMAKE_CURRENT_SOURCE_DIR}
          -o ${plandor_res} ${CMAKE_CURRENT_SOURCE_DIR}/resources/plandor.rc
  DEPENDS ${plandor_res_deps}
  COMMENT "Compiling resources/plandor.rc"
  VERBATIM)
add_custom_target(plandor_win32_resources DEPENDS ${plandor_res})

# A winelib GUI program of the front end's kind: compiled and linked by wineg++, with the resources and the
# portable libraries.
function(plandor_winelib_program target output_name)
  set(launcher ${CMAKE_CURRENT_SOURCE_DIR}/cmake/winelib-launcher.sh ${PLANDOR_WINEGXX})
  add_executable(${target} ${ARGN})
  add_dependencies(${target} plandor_win32_resources)
  # Lets the core's headers tell a winelib translation unit (which defines _WIN32) from a real Windows one.
  target_compile_definitions(${target} PRIVATE PLANDOR_WINELIB=1)
  # winelib links a program as a shared object (<name>.exe.so): its own code must be position independent.
  target_compile_options(${target} PRIVATE -fPIC -Wno-cast-function-type)
  target_link_options(${target} PRIVATE -mwindows)
  target_link_libraries(${target} PRIVATE plandor_portable ${plandor_res})
  foreach(lib ${plandor_win32_libs})
    target_link_libraries(${target} PRIVATE -l${lib})
  endforeach()
  set_target_properties(${target} PROPERTIES
    CXX_COMPILER_LAUNCHER "${launcher}"
    CXX_LINKER_LAUNCHER "${launcher}"
    LINK_DEPENDS ${plandor_res}
    OUTPUT_NAME ${output_name}
    SUFFIX .exe
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

plandor_winelib_program(plandor_win32 plandor ${plandor_win32_srcs})
plandor_winelib_program(plandor_win32_tests plandor_win32_tests ${plandor_win32_front_end}
                        ${CMAKE_CURRENT_SOURCE_DIR}/tests/app/win32_frontend_test.cpp)
plandor_winelib_program(plandor_settings_dialogs_tests plandor_settings_dialogs_tests ${plandor_win32_front_end}
                        ${CMAKE_CURRENT_SOURCE_DIR}/tests/app/win32_settings_dialogs_test.cpp
                        ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/dxf_builder.cpp)
plandor_winelib_program(plandor_win32_tables_tests plandor_win32_tables_tests ${plandor_win32_front_end}
                        ${CMAKE_CURRENT_SOURCE_DIR}/tests/app/win32_tables_test.cpp)
plandor_winelib_program(plandor_win32_attributes_tests plandor_win32_attributes_tests ${plandor_win32_front_end}
                        ${CMAKE_CURRENT_SOURCE_DIR}/tests/app/win32_attributes_test.cpp)

# The user's guide: docs/help/*.html compiled into <build>/plandor.chm, the manual the Help buttons open
# (Free Pascal's chmcmd, Debian package fp-utils).
find_program(PLANDOR_CHMCMD chmcmd DOC "Free Pascal's CHM compiler")
file(GLOB plandor_help_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/help/*)
if(PLANDOR_CHMCMD)
  set(help_work ${CMAKE_CURRENT_BINARY_DIR}/help)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/plandor.chm
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${help_work}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/docs/help ${help_work}
    COMMAND ${CMAKE_COMMAND} -E chdir ${help_work} ${PLANDOR_CHMCMD} plandor.hhp
    COMMAND ${CMAKE_COMMAND} -E copy ${help_work}/plandor.chm ${CMAKE_BINARY_DIR}/plandor.chm
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS ${plandor_help_srcs}
    COMMENT "Compiling the user's guide plandor.chm"
    VERBATIM)
  add_custom_target(plandor_help ALL DEPENDS ${CMAKE_BINARY_DIR}/plandor.chm)
else()
  message(STATUS "No chmcmd (fp-utils): plandor.exe is built without its compiled user's guide")
  add_custom_target(plandor_help)
endif()
