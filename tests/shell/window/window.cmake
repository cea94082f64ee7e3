# The real-window test: the application with a test page, in Xvfb with openbox.

# Each test runs `target` with a gtest filter in Xvfb, as a process of its own:
# one application per process. Under AddressSanitizer: full stacks on
# allocation (the toolkit libraries have no frame pointers), so that the
# suppressions name the libraries' own lifetime caches and nothing of ours.
function(tavlin_window_tests target)
  foreach(window_test ${ARGN})
    string(REPLACE ":" ";" parts ${window_test})
    list(GET parts 0 window_test_name)
    list(GET parts 1 window_test_filter)
    add_test(NAME ${window_test_name}
      COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run-under-xvfb.sh $<TARGET_FILE:${target}> --gtest_brief=1
              --gtest_filter=${window_test_filter})
    set_tests_properties(${window_test_name} PROPERTIES TIMEOUT 300 ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ubsan.supp")
  endforeach()
endfunction()

tavlin_embed_assets(tavlin_window_test_page ${CMAKE_SOURCE_DIR}/tests/data/shell-page
  tavlin::test::window_test_page)
add_executable(test_shell_window ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp)
target_include_directories(test_shell_window PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(test_shell_window PRIVATE tavlin_app tavlin_window_test_page GTest::gtest)
target_compile_definitions(test_shell_window PRIVATE TAVLIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_compile_options(test_shell_window PRIVATE ${TAVLIN_TEST_DEBUG_OPTIONS})
add_dependencies(tavlin_tests test_shell_window)
# The window that closes while a request runs is a test of its own.
tavlin_window_tests(test_shell_window "shell_window:-*WhileARequestRuns*" "shell_window_busy:*WhileARequestRuns*")

# The same window with the front end the application embeds: the real page,
# a menu item reaching it, and screenshots in the build folder.
add_executable(test_shell_window_export ${CMAKE_CURRENT_LIST_DIR}/window_export_test.cpp)
target_include_directories(test_shell_window_export PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(test_shell_window_export PRIVATE tavlin_app tavlin_assets GTest::gtest)
target_compile_definitions(test_shell_window_export PRIVATE TAVLIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_compile_options(test_shell_window_export PRIVATE ${TAVLIN_TEST_DEBUG_OPTIONS})
add_dependencies(tavlin_tests test_shell_window_export)
if(NOT TAVLIN_EMBEDDED_EXPORT STREQUAL "${CMAKE_SOURCE_DIR}/tests/data/fend-export")
  target_compile_definitions(test_shell_window_export PRIVATE TAVLIN_REAL_EXPORT=1)
endif()
tavlin_window_tests(test_shell_window_export "shell_window_export:*ManualAndLoadsADroppedFile"
  "shell_window_project:*ProjectOnTheCommandLine*" "shell_window_long:*LongResultShowsItsLastRowInFull")

