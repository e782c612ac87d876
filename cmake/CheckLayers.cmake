# Checks every include of the tree against the layers (run with cmake -P):
#   - a platform module includes no game/, content/ or app/ header, and of platform/ only its
#     own headers and those of the platform modules it links;
#   - a game file includes no content/ or app/ header; a content file no app/ header;
#   - platform/<module>/detail/ holds the module's private headers: only the module itself and
#     its own tests and benchmarks (tests/<module>/, bench/<module>/) include them.
# Inputs: RINGFALL_SOURCE_DIR, RINGFALL_LAYER_RULES (a file setting RINGFALL_LINKS_<module> for
# each platform module), optionally RINGFALL_LAYER_STAMP (touched when the tree is clean).
cmake_minimum_required(VERSION 3.25)

if(NOT RINGFALL_SOURCE_DIR OR NOT RINGFALL_LAYER_RULES)
  message(FATAL_ERROR "CheckLayers.cmake needs -DRINGFALL_SOURCE_DIR=... and -DRINGFALL_LAYER_RULES=...")
endif()
include(${RINGFALL_LAYER_RULES})

set(layers platform game content app)
set(faults "")

file(GLOB_RECURSE files RELATIVE ${RINGFALL_SOURCE_DIR}
  ${RINGFALL_SOURCE_DIR}/platform/*.cpp ${RINGFALL_SOURCE_DIR}/platform/*.hpp ${RINGFALL_SOURCE_DIR}/platform/*.h
  ${RINGFALL_SOURCE_DIR}/game/*.cpp ${RINGFALL_SOURCE_DIR}/game/*.hpp ${RINGFALL_SOURCE_DIR}/game/*.h
  ${RINGFALL_SOURCE_DIR}/content/*.cpp ${RINGFALL_SOURCE_DIR}/content/*.hpp ${RINGFALL_SOURCE_DIR}/content/*.h
  ${RINGFALL_SOURCE_DIR}/app/*.cpp ${RINGFALL_SOURCE_DIR}/app/*.hpp ${RINGFALL_SOURCE_DIR}/app/*.h
  ${RINGFALL_SOURCE_DIR}/tests/*.cpp ${RINGFALL_SOURCE_DIR}/tests/*.hpp ${RINGFALL_SOURCE_DIR}/tests/*.h
  ${RINGFALL_SOURCE_DIR}/bench/*.cpp ${RINGFALL_SOURCE_DIR}/bench/*.hpp ${RINGFALL_SOURCE_DIR}/bench/*.h)

foreach(file IN LISTS files)
  string(REPLACE "/" ";" parts "${file}")
  list(GET parts 0 from_layer)
  list(LENGTH parts depth)
  set(from_module "")
  if(depth GREATER 2)
    list(GET parts 1 from_module)
  endif()
  get_filename_component(folder "${file}" DIRECTORY)

  file(STRINGS ${RINGFALL_SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(include "${CMAKE_MATCH_1}")
    # From the repository root, or else beside the including file (a relative include).
    set(target "")
    string(REGEX MATCH "^[^/]+" first "${include}")
    if(first IN_LIST layers)
      set(target "${include}")
    elseif(EXISTS ${RINGFALL_SOURCE_DIR}/${folder}/${include})
      get_filename_component(absolute ${RINGFALL_SOURCE_DIR}/${folder}/${include} ABSOLUTE)
      file(RELATIVE_PATH target ${RINGFALL_SOURCE_DIR} ${absolute})
    endif()
    if(target STREQUAL "")
      continue() # a system or test-support header
    endif()
    string(REPLACE "/" ";" target_parts "${target}")
    list(GET target_parts 0 to_layer)
    if(NOT to_layer IN_LIST layers)
      continue()
    endif()
    set(to_module "")
    list(LENGTH target_parts target_depth)
    if(target_depth GREATER 2)
      list(GET target_parts 1 to_module)
    endif()
    set(where "${file} includes \"${include}\"")

    if(from_layer STREQUAL "platform")
      if(NOT to_layer STREQUAL "platform")
        list(APPEND faults "${where}: a platform module cannot include game/, content/ or app/")
      elseif(NOT to_module STREQUAL from_module AND NOT to_module IN_LIST RINGFALL_LINKS_${from_module})
        string(REPLACE ";" ", " links "${RINGFALL_LINKS_${from_module}}")
        if(links STREQUAL "")
          set(links "none")
        endif()
        list(APPEND faults
             "${where}: platform/${from_module} may include only the platform modules it links (${links})")
      endif()
    elseif(from_layer STREQUAL "game" AND to_layer MATCHES "^(content|app)$")
      list(APPEND faults "${where}: a game file cannot include a content or app header")
    elseif(from_layer STREQUAL "content" AND to_layer STREQUAL "app")
      list(APPEND faults "${where}: a content file cannot include an app header")
    endif()

    if(to_layer STREQUAL "platform" AND target MATCHES "^platform/[^/]+/detail/")
      if(NOT (from_layer MATCHES "^(platform|tests|bench)$" AND from_module STREQUAL to_module))
        list(APPEND faults
             "${where}: platform/${to_module}/detail/ is private to platform/${to_module} (and its tests)")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " listed "${faults}")
  message(FATAL_ERROR "Layering: ${count} include(s) break the layers:\n  ${listed}\n")
endif()
if(RINGFALL_LAYER_STAMP)
  file(TOUCH ${RINGFALL_LAYER_STAMP})
endif()
