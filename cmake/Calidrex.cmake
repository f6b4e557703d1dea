# Shared compile settings and helpers.

# One static library per source folder; a folder joins the build (and its test
# folder the tests) once it has its CMakeLists.txt.
set(CALIDREX_LIBRARY_FOLDERS
  utility platform platform/fonts platform/emf platform/richtext platform/gif app solver1d solver3d report controls app/gui editors charts report_editor pdf pdf/gui crash
  model3d model3d/gui views3d views3d/gui)

add_library(calidrex_options INTERFACE)
target_compile_options(calidrex_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
# GCC 12 warns of overlapping copies inside std::string's own concatenation in
# optimized builds, where none can happen (a known false positive of that release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(calidrex_options INTERFACE -Wno-restrict)
endif()

# Includes are rooted at src/ ("solver1d/Solver1D.h"); configured headers (app/Version.h)
# lie in the same tree under the build folder.
target_include_directories(calidrex_options INTERFACE
  ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)

if(CALIDREX_SANITIZE)
  target_compile_options(calidrex_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(calidrex_options INTERFACE -fsanitize=address,undefined)
endif()
# The crash reports name functions and lines in every build: the optimized builds
# carry line tables (RelWithDebInfo and Debug have full debug information).
target_compile_options(calidrex_options INTERFACE $<$<CONFIG:Release,MinSizeRel>:-g1>)
# Test and debug builds check the bounds of the standard containers.
if(CALIDREX_SANITIZE)
  target_compile_definitions(calidrex_options INTERFACE _GLIBCXX_ASSERTIONS)
else()
  target_compile_definitions(calidrex_options INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
endif()

# calidrex_library(<name> [GUI]) : one static library per source folder, sources globbed.
function(calidrex_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_src})
  target_link_libraries(${name} PUBLIC calidrex_options ${ARG_DEPS})
  # moc runs only where a source declares a meta-object class.
  set(_meta OFF)
  foreach(_file ${_src})
    file(STRINGS ${_file} _found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
    if(_found)
      set(_meta ON)
      break()
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES AUTOMOC ${_meta})
endfunction()

# The program's suites become ctest tests when ctest starts (see TestSuites.cmake).
# A suffix tells apart the suites of programs that differ only in their switches.
# A program's CALIDREX_TEST_COST property makes its suites start first (long suites
# started last would run alone at the end of a run). Its CALIDREX_TEST_SPLIT (a
# regular expression of suite names) runs those suites in parts of
# CALIDREX_TEST_CASES_PER_PART cases (default 1), each a ctest test of its own;
# those that also match CALIDREX_TEST_SPLIT_ALONE run a case a part.
function(calidrex_test_suites name suffix)
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  file(GENERATE OUTPUT "${_include}" CONTENT
"set(_name \"${name}\")
set(_exe \"$<TARGET_FILE:${name}>\")
set(_workdir \"${CMAKE_CURRENT_BINARY_DIR}\")
set(_data \"${PROJECT_SOURCE_DIR}/tests/data\")
set(_suffix \"${suffix}\")
set(_timeout 60)
set(_cost \"$<TARGET_PROPERTY:${name},CALIDREX_TEST_COST>\")
set(_split \"$<TARGET_PROPERTY:${name},CALIDREX_TEST_SPLIT>\")
set(_per_part \"$<TARGET_PROPERTY:${name},CALIDREX_TEST_CASES_PER_PART>\")
set(_alone \"$<TARGET_PROPERTY:${name},CALIDREX_TEST_SPLIT_ALONE>\")
include(\"${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()

# calidrex_test(<name> DEPS ... [GUI|OWN_MAIN] [SWITCHES on|off]) : one GoogleTest executable per
# test folder. OWN_MAIN: the program brings its main (with the test support library).
function(calidrex_test name)
  cmake_parse_arguments(ARG "GUI;OWN_MAIN" "SWITCHES" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(_src ${ARG_SOURCES})
  else()
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_executable(${name} ${_src})
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE calidrex_test_support Qt6::Widgets)
  elseif(ARG_GUI)
    target_link_libraries(${name} PRIVATE calidrex_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE calidrex_test_main)
  endif()
  # SWITCHES on|off runs the tests with that setting of the build switches; default:
  # the build's own.
  set(_switches)
  set(_suffix)
  if(NOT "${ARG_SWITCHES}" STREQUAL "")
    set(_switches calidrex_switches_${ARG_SWITCHES})
    set(_suffix "_switches_${ARG_SWITCHES}")
  endif()
  target_link_libraries(${name} PRIVATE calidrex_options ${ARG_DEPS} ${_switches} GTest::gtest GTest::gmock)
  calidrex_test_suites(${name} "${_suffix}")
endfunction()
