# The layers of the tree, enforced: at configure time, at every build (the check_layers target,
# rerun when a source changes) and as the ctest test "layering". The rules are in
# CheckLayers.cmake; which platform modules each module may include comes from what it links.

# The platform modules a module links, directly or through another.
function(ringfall_platform_links target out)
  set(result "")
  get_target_property(deps ${target} LINK_LIBRARIES)
  if(deps)
    foreach(dep IN LISTS deps)
      if(dep MATCHES "^platform_(.+)$" AND TARGET ${dep})
        list(APPEND result ${CMAKE_MATCH_1})
        ringfall_platform_links(${dep} indirect)
        list(APPEND result ${indirect})
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES result)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(ringfall_enforce_layers)
  set(rules ${CMAKE_BINARY_DIR}/layer-rules.cmake)
  set(text "# Written by cmake/Layers.cmake: the platform modules each module links.\n")
  file(GLOB folders LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/platform/*)
  foreach(module IN LISTS folders)
    if(TARGET platform_${module})
      ringfall_platform_links(platform_${module} links)
      string(APPEND text "set(RINGFALL_LINKS_${module} \"${links}\")\n")
    endif()
  endforeach()
  file(WRITE ${rules} "${text}")

  set(check ${CMAKE_COMMAND} -DRINGFALL_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DRINGFALL_LAYER_RULES=${rules})
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  execute_process(COMMAND ${check} -P ${script} RESULT_VARIABLE failed ERROR_VARIABLE report)
  if(failed)
    message(FATAL_ERROR "${report}")
  endif()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/platform/*pp ${PROJECT_SOURCE_DIR}/game/*pp ${PROJECT_SOURCE_DIR}/content/*pp
    ${PROJECT_SOURCE_DIR}/app/*pp ${PROJECT_SOURCE_DIR}/tests/*pp ${PROJECT_SOURCE_DIR}/bench/*pp)
  set(stamp ${CMAKE_BINARY_DIR}/layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${check} -DRINGFALL_LAYER_STAMP=${stamp} -P ${script}
    DEPENDS ${sources} ${rules} ${script}
    COMMENT "Checking the layers of every include"
    VERBATIM)
  add_custom_target(check_layers ALL DEPENDS ${stamp})
  add_test(NAME layering COMMAND ${check} -P ${script})
  set_tests_properties(layering PROPERTIES LABELS core)
endfunction()
