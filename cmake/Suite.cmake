# Helpers shared by every folder's CMakeLists.txt.

# suite_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2])
# One GoogleTest executable; every TEST becomes a CTest case. Tests run headless and
# find this tree through SUITE_SOURCE_DIR and SUITE_BINARY_DIR.
function(suite_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT SUITE_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/test_env.cpp)
  target_compile_definitions(${T_NAME} PRIVATE
    SUITE_SOURCE_DIR_PATH="${CMAKE_SOURCE_DIR}" SUITE_BINARY_DIR_PATH="${CMAKE_BINARY_DIR}")
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The environment (headless Qt, SUITE_SOURCE_DIR, SUITE_BINARY_DIR) comes from test_env.cpp,
  # so a test program behaves the same under CTest and when started by hand.
  # Sanitizer builds: test_env.cpp carries the sanitizer options and suppression files
  # (cmake/Sanitize.cmake) and hands them on to the programs the test starts.
  if(SUITE_SANITIZE_OPTIONS)
    target_compile_definitions(${T_NAME} PRIVATE ${SUITE_SANITIZE_OPTIONS})
  endif()
  set(properties TIMEOUT 300)
  if(T_NAME IN_LIST SUITE_THREADED_TEST_PROGRAMS)
    list(APPEND T_LABELS threads)
  endif()
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# suite_add_bench(NAME name SOURCES a.cpp LIBS ...): a Google Benchmark program in bin/bench.
function(suite_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT SUITE_BUILD_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
