# The GUI-free core library (core/ and rules/), standard library only. A second variant with the
# other edition switch is built for the tests that cover both editions.
set(YART_CORE_SOURCES
  ${CMAKE_SOURCE_DIR}/core/uUtils.cpp
  ${CMAKE_SOURCE_DIR}/core/uText.cpp
  ${CMAKE_SOURCE_DIR}/core/uAtomType.cpp
  ${CMAKE_SOURCE_DIR}/core/uRuleSetType.cpp
  ${CMAKE_SOURCE_DIR}/core/uData.cpp
  ${CMAKE_SOURCE_DIR}/rules/uAttributeType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uTraitType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uPerkType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uRaceType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uClassType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uSkillType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uItemType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uArmorType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uWeaponType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uCritTabType.cpp
  ${CMAKE_SOURCE_DIR}/rules/uSpellType.cpp
)
# Formula language, reference check, validation and kernel join the list when they exist.
foreach(extra uFormula uValidation uKernel)
  if(EXISTS ${CMAKE_SOURCE_DIR}/core/${extra}.cpp)
    list(APPEND YART_CORE_SOURCES ${CMAKE_SOURCE_DIR}/core/${extra}.cpp)
  endif()
endforeach()

function(yart_core_library name master)
  add_library(${name} STATIC ${YART_CORE_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/core ${CMAKE_SOURCE_DIR}/rules)
  if(master)
    set(master_value 1)
  else()
    set(master_value 0)
  endif()
  target_compile_definitions(${name} PUBLIC YART_STRING_KEY="${YART_STRING_KEY}"
                                            YART_MASTER_EDITION=${master_value})
  yart_warnings(${name})
endfunction()
