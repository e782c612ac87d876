# System libraries from Debian's packages. Header-only libraries are reached through
# a folder of links so that the web build never sees the host's /usr/include.
set(RINGFALL_HEADER_LINKS ${CMAKE_BINARY_DIR}/header-links)
file(MAKE_DIRECTORY ${RINGFALL_HEADER_LINKS})
foreach(lib nlohmann glm stb)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "Missing /usr/include/${lib}: install the Debian packages listed in README.md")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${RINGFALL_HEADER_LINKS}/${lib} SYMBOLIC)
endforeach()
add_library(ringfall_headers INTERFACE)
target_include_directories(ringfall_headers SYSTEM INTERFACE ${RINGFALL_HEADER_LINKS})
target_compile_definitions(ringfall_headers INTERFACE GLM_FORCE_XYZW_ONLY=1)

find_package(Threads REQUIRED)

if(RINGFALL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(RINGFALL_SANITIZE STREQUAL "fuzzer")
  # libFuzzer's coverage in every library, with the address and undefined-behaviour checks; the
  # fuzz targets themselves link the fuzzer (fuzz/CMakeLists.txt). Needs clang. The check of
  # calls through function pointers is left out: clang 14 cannot build coroutines with it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
elseif(RINGFALL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT RINGFALL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "RINGFALL_SANITIZE must be empty, 'address', 'thread' or 'fuzzer'")
endif()

if(NOT EMSCRIPTEN)
  if(RINGFALL_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
  endif()
  if(RINGFALL_BENCH)
    find_package(benchmark REQUIRED)
  endif()
endif()
