# Helpers that keep each directory's CMakeLists to a few lines.
#
#   vumo_library(NAME SOURCES ... DEPS ...)   static library vumo_NAME, alias vumo::NAME
#   vumo_test(NAME SOURCES ... [DEPS ...] [SHARDS N])   NAME_tests.exe, run by CTest under Wine
#   vumo_bench(NAME SOURCES ... DEPS ...)     a Google Benchmark program in bench/

set(VUMO_CXX_STANDARD 23)
set(VUMO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Both builds, the cross one and the native one (fuzz/), write compile_commands.json and compile
# through ccache when it is there.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
option(VUMO_WERROR "Treat compiler warnings as errors" OFF)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

function(vumo_compile_options target)
  target_compile_features(${target} PUBLIC cxx_std_${VUMO_CXX_STANDARD})
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS ON)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers
                                           $<$<BOOL:${VUMO_WERROR}>:-Werror>)
  # Windows 10 is the oldest system Vumo runs on; newer interfaces are looked up at run time.
  target_compile_definitions(${target} PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                              _WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000000)
endfunction()

function(vumo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target vumo_${name})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    vumo_compile_options(${target})
  else()
    # A library whose first module has not been written yet still carries its dependencies.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  add_library(vumo::${name} ALIAS ${target})
endfunction()

# Each library's tests are one GoogleTest program. SHARDS splits it into that many CTest entries
# (GoogleTest's own sharding), so a large suite runs in parallel without starting one Wine
# process per test case. SERIAL names, as a GoogleTest filter, the tests that drive the display's
# one mouse pointer or ask what window lies at a point of the screen: they run as an entry of their
# own, "<name>/serial", while no other test program runs, so that no other program's window takes
# the pointer or lies where they look.
function(vumo_test name)
  cmake_parse_arguments(ARG "" "SHARDS;SERIAL" "SOURCES;DEPS" ${ARGN})
  set(target ${name}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE vumo::${name} vumo::testing ${ARG_DEPS} GTest::gmock GTest::gtest)
  vumo_compile_options(${target})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test_name ${name})
    if(ARG_SHARDS GREATER 1)
      set(test_name ${name}/${shard})
    endif()
    set(filter)
    if(ARG_SERIAL)
      set(filter "--gtest_filter=-${ARG_SERIAL}")
    endif()
    add_test(NAME ${test_name} COMMAND ${target} --gtest_color=no ${filter})
    set_tests_properties(${test_name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}"
      LABELS ${name})
  endforeach()
  if(ARG_SERIAL)
    add_test(NAME ${name}/serial COMMAND ${target} --gtest_color=no "--gtest_filter=${ARG_SERIAL}")
    set_tests_properties(${name}/serial PROPERTIES RUN_SERIAL TRUE LABELS ${name})
  endif()
endfunction()

function(vumo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  vumo_compile_options(${name})
endfunction()

# vumo_embed_text(TARGET NAME FILE): makes FILE's text available to TARGET's sources as the
# constant `NAME` (a std::string_view) from the header "embedded/NAME.h". A change of FILE
# configures again.
function(vumo_embed_text target name file)
  set(VUMO_EMBED_NAME ${name})
  set(VUMO_EMBED_SOURCE ${file})
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${file} VUMO_EMBED_CONTENT)
  string(FIND "${VUMO_EMBED_CONTENT}" ")vumo_embedded" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${file} holds the text that ends an embedded text")
  endif()
  configure_file(${VUMO_CMAKE_DIR}/embedded_text.h.in
    ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded/${name}.h @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
endfunction()
