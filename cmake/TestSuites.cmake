# Run by ctest before the tests: one test per GoogleTest suite of a test program.
# A process per suite, not per case, keeps the start-up cost of the sanitized Qt
# programs out of the run time; the test mains reset the global state per case.
# Suites of long cases run in parts instead, so that none nears ctest's timeout on
# a busy machine: "Suite_part1" runs the suite's first cases, and so on.
#
# Included from the generated per-program file, which sets
#   _name, _exe, _workdir, _data (the test data folder), _suffix (for the test names), _timeout,
#   _cost (empty, or the cost that orders the suites, highest first),
#   _split (empty, or a regular expression of the suites that run in parts),
#   _per_part (the cases of a part; empty: 1),
#   _alone (empty, or a regular expression of the split suites whose parts are one case each).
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

# Adds the ctest test `test` that runs the cases `filter` of the program.
function(_calidrex_add_suite_test test filter)
  add_test("${test}" "${_exe}" "--gtest_filter=${filter}")
  set_tests_properties("${test}" PROPERTIES
    WORKING_DIRECTORY "${_workdir}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CALIDREX_TEST_DATA=${_data}"
    ENVIRONMENT_MODIFICATION "${_sanitizer_env}"
    SKIP_RETURN_CODE 77
    LABELS "${_name}")
  if(_cost)
    set_tests_properties("${test}" PROPERTIES COST "${_cost}")
  endif()
endfunction()

# The tests of the suite whose cases were gathered in _cases.
macro(_calidrex_add_suite)
  if(_suite AND NOT _suite MATCHES "^DISABLED_|/DISABLED_")
    list(LENGTH _cases _count)
    set(_of_part ${_per_part})
    if(_alone AND _suite MATCHES "${_alone}")
      set(_of_part 1)
    endif()
    if(_split AND _suite MATCHES "${_split}" AND _count GREATER _of_part)
      set(_part 0)
      set(_filter)
      foreach(_case IN LISTS _cases)
        list(APPEND _filter "${_suite}.${_case}")
        list(LENGTH _filter _in_part)
        if(_in_part EQUAL _of_part)
          math(EXPR _part "${_part} + 1")
          string(REPLACE ";" ":" _filter "${_filter}")
          _calidrex_add_suite_test("${_suite}_part${_part}${_suffix}" "${_filter}")
          set(_filter)
        endif()
      endforeach()
      if(_filter)
        math(EXPR _part "${_part} + 1")
        string(REPLACE ";" ":" _filter "${_filter}")
        _calidrex_add_suite_test("${_suite}_part${_part}${_suffix}" "${_filter}")
      endif()
    else()
      _calidrex_add_suite_test("${_suite}${_suffix}" "${_suite}.*")
    endif()
  endif()
  set(_cases)
endmacro()

if(NOT _per_part)
  set(_per_part 1)
endif()

# Suite lines start in column one ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."),
# case lines are indented ("  Case" or "  Case/0  # GetParam() = ..."). Other
# output is ignored.
string(REPLACE ";" "," _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
set(_suite)
set(_cases)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    set(_next "${CMAKE_MATCH_1}")
    _calidrex_add_suite()
    set(_suite "${_next}")
  elseif(_suite AND _line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)( .*)?$")
    set(_case "${CMAKE_MATCH_1}")
    if(NOT _case MATCHES "^DISABLED_")
      list(APPEND _cases "${_case}")
    endif()
  endif()
endforeach()
_calidrex_add_suite()
