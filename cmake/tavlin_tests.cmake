# One GoogleTest executable per folder under tests/ (tests/<name>/*.cpp -> test_<name>).
# Tests find their fixtures through TAVLIN_TESTDATA (the repo's tests/data) and
# TAVLIN_SHARED_TESTDATA (../shared/testdata, when present).
set(TAVLIN_TESTDATA ${CMAKE_SOURCE_DIR}/tests/data)
get_filename_component(TAVLIN_SHARED_TESTDATA ${CMAKE_SOURCE_DIR}/../shared/testdata ABSOLUTE)

set(TAVLIN_TEST_DEFINITIONS
  TAVLIN_TESTDATA="${TAVLIN_TESTDATA}"
  TAVLIN_SHARED_TESTDATA="${TAVLIN_SHARED_TESTDATA}"
  TAVLIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
  TAVLIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# Test code needs line tables (failure stacks, sanitizer reports), not the
# locals of every test body: -g1 makes a test file a quarter cheaper to build.
set(TAVLIN_TEST_DEBUG_OPTIONS $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)

set(TAVLIN_TEST_UNITY_BATCH 8 CACHE STRING "Test files compiled together in one unit")

# tests/support: built once per build, linked by every suite.
file(GLOB support_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(tavlin_test_support STATIC ${support_srcs})
target_include_directories(tavlin_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tavlin_test_support PUBLIC tavlin_deps)
target_compile_definitions(tavlin_test_support PRIVATE ${TAVLIN_TEST_DEFINITIONS})
target_compile_options(tavlin_test_support PRIVATE ${TAVLIN_TEST_DEBUG_OPTIONS})

# Every suite, for builds that need only what the tests run (see the Makefile).
add_custom_target(tavlin_tests)

file(GLOB TAVLIN_TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(dir ${TAVLIN_TEST_DIRS})
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(name ${dir} NAME)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs OR name STREQUAL "data" OR name STREQUAL "support")
    continue()
  endif()
  # tests/<name>/requires.cmake may list options the suite needs in TEST_REQUIRES;
  # the suite is left out when one of them is off.
  set(TEST_REQUIRES "")
  if(EXISTS ${dir}/requires.cmake)
    include(${dir}/requires.cmake)
  endif()
  set(test_missing_option FALSE)
  foreach(opt ${TEST_REQUIRES})
    if(NOT ${opt})
      set(test_missing_option TRUE)
    endif()
  endforeach()
  if(test_missing_option)
    continue()
  endif()
  # Under ThreadSanitizer only the engine's suites: a module's of src/rend, or
  # one linking the whole engine (the configuration and window suites have a
  # library of their own outside it).
  if(TAVLIN_TSAN AND TARGET tavlin_${name} AND NOT tavlin_${name} IN_LIST TAVLIN_ALL_MODULES)
    continue()
  endif()
  add_executable(test_${name} ${srcs})
  add_dependencies(tavlin_tests test_${name})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # tests/<name> links the module of that name, or the whole engine when there is none.
  if(TARGET tavlin_${name})
    target_link_libraries(test_${name} PRIVATE tavlin_${name})
  else()
    target_link_libraries(test_${name} PRIVATE tavlin_engine)
  endif()
  target_link_libraries(test_${name} PRIVATE tavlin_test_support GTest::gtest_main GTest::gmock)
  # A test folder may add its own links or settings (tests/<name>/extra.cmake, target in TEST_TARGET).
  if(EXISTS ${dir}/extra.cmake)
    set(TEST_TARGET test_${name})
    include(${dir}/extra.cmake)
  endif()
  target_compile_definitions(test_${name} PRIVATE ${TAVLIN_TEST_DEFINITIONS})
  target_compile_options(test_${name} PRIVATE ${TAVLIN_TEST_DEBUG_OPTIONS})
  # A suite's files are compiled a few at a time in one unit: each file's own
  # share is small beside the test and JSON headers every file parses.
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVLIN_TEST_UNITY_BATCH})
  add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endforeach()
