# The GUI-free core, standard library only, in three layers whose includes point down only:
#   base/     codec, file primitives, texts, the element base and the list template
#   rules/    the twelve element kinds, on base/
#   ruleset/  the rule set and its file, and what works on a whole set (formulas, references,
#             validation, the kernel), on rules/
# Each layer is a library that sees only its own folder and the ones below, so an include that
# ran upwards would not compile. A second variant with the other edition switch is built for the
# tests that cover both editions.
file(GLOB YART_BASE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/base/*.cpp)
file(GLOB YART_RULES_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/rules/*.cpp)
file(GLOB YART_RULESET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ruleset/*.cpp)

# Builds NAME (the whole core, to link against) with NAME_base and NAME_rules below it.
function(yart_core_library name master)
  if(master)
    set(master_value 1)
  else()
    set(master_value 0)
  endif()

  add_library(${name}_base STATIC ${YART_BASE_SOURCES})
  target_include_directories(${name}_base PUBLIC ${CMAKE_SOURCE_DIR}/base)
  target_compile_definitions(${name}_base PUBLIC YART_STRING_KEY="${YART_STRING_KEY}"
                                                 YART_MASTER_EDITION=${master_value})
  find_package(Threads REQUIRED)
  target_link_libraries(${name}_base PUBLIC Threads::Threads)
  yart_warnings(${name}_base)

  add_library(${name}_rules STATIC ${YART_RULES_SOURCES})
  target_include_directories(${name}_rules PUBLIC ${CMAKE_SOURCE_DIR}/rules)
  target_link_libraries(${name}_rules PUBLIC ${name}_base)
  yart_warnings(${name}_rules)

  add_library(${name} STATIC ${YART_RULESET_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/ruleset)
  target_link_libraries(${name} PUBLIC ${name}_rules)
  yart_warnings(${name})
endfunction()
