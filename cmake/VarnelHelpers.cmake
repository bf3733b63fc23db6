#[[
Helpers shared by all folders:

varnel_add_test(NAME n SOURCES ... [LIBRARIES ...] [GUI] [THREADED] [ASAN_GUI] [OWN_MAIN])
  Builds a GoogleTest binary and registers it with CTest.
  GUI       the test needs a display: it links the GUI test main, holds the
            "display" resource lock and carries the GTK environment. Without a
            display it fails (it never skips).
  THREADED  the test exercises worker threads; the ThreadSanitizer build runs it.
  ASAN_GUI  a GUI test that the "address,undefined" build runs too (under Xvfb),
            for windows whose lifetime the leak checker should see.
  OWN_MAIN  the sources bring their own main().
  Which tests a build registers depends on VARNEL_SANITIZE: the normal build
  registers all, "address,undefined" the headless ones and those marked ASAN_GUI,
  "thread" the threaded ones.

varnel_fragments()
  Includes every *.cmake file beside the calling CMakeLists.txt, in name order.
  Folders shared by several libraries keep one fragment per library.
]]

set(VARNEL_ARTIFACT_DIR ${CMAKE_BINARY_DIR}/artifacts)
set(VARNEL_GUI_ENV
  NO_AT_BRIDGE=1 GTK_A11Y=none GDK_BACKEND=x11 LC_ALL=C.UTF-8 TZ=UTC
  VARNEL_ARTIFACT_DIR=${VARNEL_ARTIFACT_DIR})

function(varnel_add_test)
  cmake_parse_arguments(T "GUI;THREADED;ASAN_GUI;OWN_MAIN" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  if(VARNEL_SANITIZE MATCHES "thread")
    if(NOT T_THREADED)
      return()
    endif()
  elseif(VARNEL_SANITIZE AND T_GUI AND NOT (T_ASAN_GUI AND VARNEL_SANITIZE MATCHES "address"))
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} varnel_testsupport GTest::gtest varnel_wx)
  if(NOT T_OWN_MAIN)
    if(T_GUI)
      target_link_libraries(${T_NAME} PRIVATE varnel_testmain_gui)
    else()
      target_link_libraries(${T_NAME} PRIVATE varnel_testmain_headless)
    endif()
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env VARNEL_ARTIFACT_DIR=${VARNEL_ARTIFACT_DIR} VARNEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}
          VARNEL_BINARY_DIR=${CMAKE_BINARY_DIR})
  set(labels headless)
  if(T_GUI)
    set(env ${VARNEL_GUI_ENV} VARNEL_SOURCE_DIR=${CMAKE_SOURCE_DIR} VARNEL_BINARY_DIR=${CMAKE_BINARY_DIR})
    set(labels gui)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK display)
  endif()
  if(T_THREADED)
    list(APPEND labels threaded)
  endif()
  if(VARNEL_SANITIZE MATCHES "thread")
    list(APPEND env "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan.supp")
  endif()
  if(VARNEL_SANITIZE MATCHES "address")
    list(APPEND env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1" "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp"
                    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}" TIMEOUT 600)
endfunction()

macro(varnel_fragments)
  file(GLOB _varnel_frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _varnel_frags)
  foreach(_f ${_varnel_frags})
    include(${_f})
  endforeach()
endmacro()
