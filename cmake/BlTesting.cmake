# bl_add_qtest(NAME SOURCES ... LIBS ... [GUI] [TIMEOUT seconds] [LABELS ...])
# One Qt Test executable, run by ctest on the offscreen platform, with the shared
# test support (tests/common) linked.
# GUI: the test makes a QGuiApplication. Qt's offscreen platform keeps its screen for the
# life of the process; matching that allocation to its suppression needs full unwinding.
# Its frames lie within the first ten; unwinding no deeper keeps a window test with the
# real pages from spending most of its time (minutes on a loaded machine) on unwinding.
set(BL_TEST_TIMEOUT_SCALE 4 CACHE STRING "Factor applied to every test's ctest time limit")

function(bl_add_qtest name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  set(_asan "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1")
  if(T_GUI)
    string(APPEND _asan ":fast_unwind_on_malloc=0:malloc_context_size=10")
  endif()
  # Qt's event queue hands a queued signal's event from the sending thread to the
  # receiving one under a futex lock ThreadSanitizer cannot see, so the event's
  # allocation and release look like a race. Accesses made inside intercepted calls
  # (allocation, release, memcpy) are not checked; our code's own loads and stores
  # and every lock still are.
  set(_tsan "halt_on_error=1:second_deadlock_stack=1:ignore_interceptors_accesses=1")
  string(APPEND _tsan ":suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # A limit only catches a hang: a sanitized suite that shares a loaded machine with
  # another runs several times slower than alone, and must not fail for that.
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${BL_TEST_TIMEOUT_SCALE}")
  add_executable(${name} ${T_SOURCES})
  # Tests have no forms of their own; they include the libraries' generated ones.
  set_target_properties(${name} PROPERTIES AUTOUIC OFF)
  target_link_libraries(${name} PRIVATE bl_common_cfg Qt5::Test bltestsupport ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=${_asan};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;TSAN_OPTIONS=${_tsan}")
endfunction()
