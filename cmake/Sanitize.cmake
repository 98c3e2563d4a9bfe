# Whole-tree sanitizer builds: -DSUITE_SANITIZE=address (AddressSanitizer with
# UndefinedBehaviorSanitizer) or -DSUITE_SANITIZE=thread (ThreadSanitizer). Every target,
# library and program is instrumented, so a fault is caught where it happens, not only in
# the few test programs that asked for a sanitizer themselves. The suppression files live in
# cmake/sanitize/ and reach every test program through cmake/test_env.cpp, which also puts
# them into the environment of the programs a test starts.
set(SUITE_SANITIZE "" CACHE STRING "Sanitizer build of the whole tree: empty, address (ASan+UBSan) or thread (TSan)")
set_property(CACHE SUITE_SANITIZE PROPERTY STRINGS "" address thread)

set(SUITE_SANITIZE_OPTIONS "")
set(SUITE_SANITIZE_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/cmake/sanitize)

if(SUITE_SANITIZE STREQUAL "address")
  set(SUITE_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${SUITE_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # Leaks: reported for our code, suppressed for third-party libraries (lsan.supp). The slow
  # unwinder gives whole allocation stacks through libraries built without frame pointers
  # (OpenSSL, Qt), so a leak inside them still shows which of our calls made it; it about
  # doubles the time of the run. UBSan stops the test at the first finding, so a finding
  # fails its test.
  # intercept_tls_get_addr=0: this libasan guesses the bounds of a loaded module's dynamic
  # thread-locals from a header of old glibc versions; whenever the block glibc allocated
  # happens to sit 16 bytes into a page, it reads a bogus range from the block's neighbour
  # and the leak check at exit crashes (LeakSanitizer's "Tracer caught signal 11"). Those
  # blocks need no scanning: the thread-locals that own memory are destroyed before the
  # check (the main thread's in exit(), the others' when their thread ends).
  set(SUITE_SANITIZE_OPTIONS
    SUITE_ASAN_OPTIONS="suppressions=${SUITE_SANITIZE_SUPPRESSIONS}/asan.supp:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:fast_unwind_on_malloc=0:intercept_tls_get_addr=0"
    SUITE_LSAN_OPTIONS="suppressions=${SUITE_SANITIZE_SUPPRESSIONS}/lsan.supp:print_suppressions=0"
    SUITE_UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=${SUITE_SANITIZE_SUPPRESSIONS}/ubsan.supp")
elseif(SUITE_SANITIZE STREQUAL "thread")
  set(SUITE_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${SUITE_SANITIZE_FLAGS})
  add_link_options(-fsanitize=thread)
  # Qt is not instrumented: its own locking is invisible to TSan (tsan.supp names only Qt).
  set(SUITE_SANITIZE_OPTIONS
    SUITE_TSAN_OPTIONS="suppressions=${SUITE_SANITIZE_SUPPRESSIONS}/tsan.supp:halt_on_error=1:second_deadlock_stack=1:history_size=4:print_suppressions=0")
elseif(NOT SUITE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "SUITE_SANITIZE must be empty, address or thread, not '${SUITE_SANITIZE}'")
endif()

if(SUITE_SANITIZE)
  message(STATUS "Sanitizer build: ${SUITE_SANITIZE}")
  # A report needs function names, files and lines, which line tables alone give; without
  # variables and types the instrumented tree is a fraction of the size.
  add_compile_options(-g1)
  # Every check site of the instrumented code keeps a record that points at its source
  # location, and in a position-independent program each such pointer is a relocation of
  # its own: a third of an instrumented test program was its relocation table. Packed
  # relative relocations (glibc 2.36 and later read them) keep the table to a few
  # megabytes, so the instrumented tree fits where the plain trees do.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" SUITE_LINKER_PACKS_RELOCS)
  if(SUITE_LINKER_PACKS_RELOCS)
    add_link_options(-Wl,-z,pack-relative-relocs)
  endif()
endif()

# The test programs whose cases run threads of their own (engines, workers, servers, locks):
# labelled "threads", they are what the ThreadSanitizer run of .ci/run covers, together with
# the dealership's concurrency cases (scripts/sanitize names them).
set(SUITE_THREADED_TEST_PROGRAMS
  platform_win_tests
  cloud_public_tests
  cloud_foundation_tests
  cloud_engine_tests
  cloud_api_tests
  cloud_api_engine_tests
  cloud_api_parts_tests
  cloud_api_front_tests
  cloud_api_front_interface_tests
  cloud_sync_tests
  cloud_sync_stand_in_tests
  cloudservice_tests
  maker_netul_tests
  platform_idevice_tests
  client_commands_tests
  client_binding_tests
  client_photo_tests
  client_groups_tests
  client_albums_tests
  client_safebox_tests
  client_netdisk_tests
  client_netdisk_view_tests
  client_netdisk_skyapi_tests
  client_picbackup_tests
  client_backup_tests
  client_device_thread_tests
  client_device_tests
  client_netdisk_reward_channel_tests
  client_picbackup_ui_tests
  client_groups_ui_tests
  client_device_ui_tests
  client_albums_viewer_tests
  client_file_list_dnd_tests
  client_skydesk_update_tests
  client_device_android_tests)

# A few test programs compile themselves with AddressSanitizer in every build; in a
# ThreadSanitizer build the two runtimes cannot be linked together, so those programs are
# built with the tree's sanitizer alone. Call after every folder was added.
function(suite_sanitize_finish)
  if(NOT SUITE_SANITIZE STREQUAL "thread")
    return()
  endif()
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
        get_target_property(options ${t} ${prop})
        if(options)
          list(REMOVE_ITEM options -fsanitize=address)
          set_target_properties(${t} PROPERTIES ${prop} "${options}")
        endif()
      endforeach()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
  endwhile()
endfunction()
