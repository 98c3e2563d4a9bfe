# Helpers shared by every folder's CMakeLists.txt.

# The picture tools of the test programs marked PICTURES; built only when asked for
# (`ninja skydesk_pictures`), never run by CTest.
add_custom_target(skydesk_pictures)

# suite_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [ONE_AT_A_TIME] [PICTURES])
# One GoogleTest executable; every TEST becomes a CTest case. Tests run headless and
# find this tree through SUITE_SOURCE_DIR and SUITE_BINARY_DIR.
# ONE_AT_A_TIME: the program's cases never run side by side (they share a file beside the
# program, such as the engines' "sync.ini", which each case writes for its own stand-in).
# PICTURES: the program has picture makers (PICTURE_F, win/testing/pictures.h); they are no
# cases of it, and <name>_pictures beside it runs them: `<name>_pictures DIR`.
function(suite_add_test)
  cmake_parse_arguments(T "ONE_AT_A_TIME;PICTURES" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT SUITE_BUILD_TESTS)
    return()
  endif()
  if(T_PICTURES)
    # At the end of the folder, so that what its CMakeLists.txt adds to the program later
    # (include folders, definitions, where it lands) goes into the tool as well.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _suite_add_pictures [[${T_NAME}]])")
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
  # Sanitizer builds run many times slower; the bursts and stand-in sessions need the room.
  if(SUITE_SANITIZE)
    set(properties TIMEOUT 900)
  else()
    set(properties TIMEOUT 300)
  endif()
  if(T_NAME IN_LIST SUITE_THREADED_TEST_PROGRAMS)
    list(APPEND T_LABELS threads)
  endif()
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(T_ONE_AT_A_TIME)
    list(APPEND properties RESOURCE_LOCK ${T_NAME})
  endif()
  # Test names are the suites' own (their name generators, else the value's index), never
  # the printed value: a value holding pointers prints other bytes on every run, and a name
  # that changes cannot be found again by -R or --rerun-failed.
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ${properties})
endfunction()

# <test>_pictures: the sources, settings and libraries of the test program with its picture
# makers registered (SUITE_PICTURES) and a main that runs only them (cmake/pictures_main.cpp).
function(_suite_add_pictures test)
  set(tool ${test}_pictures)
  get_target_property(sources ${test} SOURCES)
  add_executable(${tool} EXCLUDE_FROM_ALL ${sources} ${PROJECT_SOURCE_DIR}/cmake/pictures_main.cpp)
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS AUTOMOC RUNTIME_OUTPUT_DIRECTORY)
    get_target_property(value ${test} ${property})
    if(value)
      set_property(TARGET ${tool} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  get_target_property(libs ${test} LINK_LIBRARIES)
  list(REMOVE_ITEM libs GTest::gtest_main)
  target_link_libraries(${tool} PRIVATE ${libs})
  target_compile_definitions(${tool} PRIVATE SUITE_PICTURES)
  # What the test program needs beside it when it runs (skins, modules) comes with it.
  add_dependencies(${tool} ${test})
  add_dependencies(skydesk_pictures ${tool})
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
  # Helpers every benchmark may use ("bench/...").
  target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/bench/include)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# suite_program_icon(<target> [ID <id>] [SIZE <pixels>]): the program's icon, drawn by
# skinart at build time, carried inside the program as its icon resource <id> (default
# 128, what LoadIconW / LoadImageW(IMAGE_ICON) load it by). The picture is also left as
# <target>_icon.png in the calling folder's build folder (for links that show it).
function(suite_program_icon target)
  cmake_parse_arguments(ICON "" "ID;SIZE" "" ${ARGN})
  if(NOT ICON_ID)
    set(ICON_ID 128)
  endif()
  if(NOT ICON_SIZE)
    set(ICON_SIZE 128)
  endif()
  set(png ${CMAKE_CURRENT_BINARY_DIR}/${target}_icon.png)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_icon.cpp)
  add_custom_command(OUTPUT ${png} ${source}
    COMMAND skinart --icon ${ICON_SIZE} ${png}
    COMMAND ${CMAKE_COMMAND} -DPNG=${png} -DOUT=${source} -DID=${ICON_ID} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedIcon.cmake
    DEPENDS skinart ${CMAKE_SOURCE_DIR}/cmake/EmbedIcon.cmake
    COMMENT "The icon of ${target}")
  # The target may come from another folder: the files are made by a target of this one.
  add_custom_target(${target}_icon DEPENDS ${png} ${source})
  get_target_property(target_dir ${target} SOURCE_DIR)
  set_source_files_properties(${source} DIRECTORY ${target_dir} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${source})
  add_dependencies(${target} ${target}_icon)
endfunction()
