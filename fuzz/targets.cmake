# One libFuzzer target per parser of outside input: fuzz_NAME from targets/NAME.cpp, with its seed
# corpus in corpus/NAME (small documents the tests use, minimised, and the reproducers of faults
# found). CTest replays each corpus ("fuzz/NAME"); tools/fuzz runs a target for a while.

# vumo_fuzz_target(NAME DEPS ...)
function(vumo_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} targets/${name}.cpp targets/fuzz_check.h)
  set_target_properties(fuzz_${name} PROPERTIES CXX_EXTENSIONS ON)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS} vumo_native_options fmt::fmt)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  # Every input once. The limit of each run catches a loop that never ends; it is not tighter, so that
  # a loaded machine does not fail it (the fuzz runs report their slowest input).
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/replay-artifacts)
  add_test(NAME fuzz/${name}
    COMMAND fuzz_${name} -runs=0 -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=1024
      -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/replay-artifacts/${name}- ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set_tests_properties(fuzz/${name} PROPERTIES LABELS native)
  set_property(GLOBAL APPEND PROPERTY VUMO_FUZZ_TARGETS ${name})
endfunction()

vumo_fuzz_target(json_reader DEPS vumo::core)
vumo_fuzz_target(settings_reader DEPS vumo::app)
vumo_fuzz_target(shortcut_arguments DEPS vumo::app)
vumo_fuzz_target(index_file DEPS vumo::core)
vumo_fuzz_target(index_query DEPS vumo::core)
vumo_fuzz_target(indexd_frames DEPS vumo::indexd)
vumo_fuzz_target(mft_records DEPS vumo::indexd)
vumo_fuzz_target(usn_records DEPS vumo::indexd)
vumo_fuzz_target(change_records DEPS vumo::core)
vumo_fuzz_target(image_metadata DEPS vumo::core)
vumo_fuzz_target(svg_document DEPS vumo::gui)
vumo_fuzz_target(locations DEPS vumo::core)
vumo_fuzz_target(keys DEPS vumo::gui)
vumo_fuzz_target(text_field_offsets DEPS vumo::ui)
vumo_fuzz_target(translations)
vumo_fuzz_target(recycle_record DEPS vumo::fileops)
vumo_fuzz_target(external_commands DEPS vumo::app)
vumo_fuzz_target(bin_usage_cache DEPS vumo::fileops)
vumo_fuzz_target(terminal_command DEPS vumo::app)
vumo_fuzz_target(reg_value_text DEPS vumo::core)
vumo_fuzz_target(thumb_cache_files DEPS vumo::core)
vumo_fuzz_target(picture_loading DEPS vumo::core)
vumo_fuzz_target(host_messages DEPS vumo::core)
vumo_fuzz_target(text_files DEPS vumo::formats)
vumo_fuzz_target(markup DEPS vumo::formats)
vumo_fuzz_target(office_parts DEPS vumo::formats)

# The list tools/fuzz and tools/test read.
get_property(targets GLOBAL PROPERTY VUMO_FUZZ_TARGETS)
list(JOIN targets "\n" targets)
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${targets}\n")
