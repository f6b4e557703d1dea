# Run by ctest before the tests: one test per GoogleTest suite of a test program.
# A process per suite, not per case, keeps the start-up cost of the sanitized Qt
# programs out of the run time; the test mains reset the global state per case.
#
# Included from the generated per-program file, which sets
#   _name, _exe, _workdir, _data (the test data folder), _suffix (for the test names), _timeout,
#   _cost (empty, or the cost that orders the suites, highest first).
#
# The sanitized programs run without the runtime's __tls_get_addr interceptor, also
# when ctest is started by hand: the one of Debian 12's clang takes some dynamic
# thread-local blocks for an old C library's layout and its leak check at exit then
# dies scanning the range it made up (tests/sanitizers shows it). Children inherit it.
set(_sanitizer_env "ASAN_OPTIONS=path_list_append:intercept_tls_get_addr=0")

if(NOT EXISTS "${_exe}")
  add_test("${_name}_NOT_BUILT" "${_name}_NOT_BUILT")
  return()
endif()

execute_process(COMMAND "${_exe}" --gtest_list_tests
  WORKING_DIRECTORY "${_workdir}"
  TIMEOUT ${_timeout}
  OUTPUT_VARIABLE _out
  ERROR_VARIABLE _err
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(WARNING "Listing the tests of ${_exe} failed (${_rc}):\n${_out}\n${_err}")
  add_test("${_name}_NOT_LISTED" "${_exe}" --gtest_list_tests)
  return()
endif()

# Suite lines start in column one ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."),
# case lines are indented. Other output is ignored.
string(REPLACE ";" "," _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    set(_suite "${CMAKE_MATCH_1}")
    if(_suite MATCHES "^DISABLED_|/DISABLED_")
      continue()
    endif()
    add_test("${_suite}${_suffix}" "${_exe}" "--gtest_filter=${_suite}.*")
    set_tests_properties("${_suite}${_suffix}" PROPERTIES
      WORKING_DIRECTORY "${_workdir}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CALIDREX_TEST_DATA=${_data}"
      ENVIRONMENT_MODIFICATION "${_sanitizer_env}"
      SKIP_RETURN_CODE 77
      LABELS "${_name}")
    if(_cost)
      set_tests_properties("${_suite}${_suffix}" PROPERTIES COST "${_cost}")
    endif()
  endif()
endforeach()
