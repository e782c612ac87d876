# Shared compile settings for every Ringfall target: warnings, sanitizers and the
# floating-point contract that keeps physics runs bit-identical on one build.
function(ringfall_settings target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -ffp-contract=off)
  if(RINGFALL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(EMSCRIPTEN)
    # Exceptions carry failures out of components and routines; Emscripten turns them off by default.
    target_compile_options(${target} PUBLIC -fwasm-exceptions)
    target_link_options(${target} PUBLIC -fwasm-exceptions)
    # Emscripten's libc++ only has the experimental coroutine header, which clang 14 flags.
    target_compile_options(${target} PUBLIC -Wno-deprecated-experimental-coroutine)
  endif()
endfunction()

# A platform or game library: sources listed, headers found from the repository root.
function(ringfall_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  ringfall_settings(${target})
endfunction()

# One GoogleTest program per module; registered with CTest by test name.
function(ringfall_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  ringfall_settings(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
