# libFuzzer targets: every tests/fuzz/fuzz_<name>.cpp (defining LLVMFuzzerTestOneInput) becomes the program
# fuzz_<name>, linked with the portable libraries; `plandor_fuzz` builds them all. Their seed inputs live in
# tests/fuzz/corpus_<name>/. scripts/fuzz.sh builds and runs them.
file(GLOB plandor_fuzz_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
add_custom_target(plandor_fuzz)
foreach(src ${plandor_fuzz_srcs})
  get_filename_component(target ${src} NAME_WE)
  add_executable(${target} ${src})
  target_link_libraries(${target} PRIVATE plandor_portable)
  target_compile_definitions(${target} PRIVATE PLANDOR_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(plandor_fuzz ${target})
endforeach()
