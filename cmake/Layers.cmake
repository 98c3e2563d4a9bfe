# The house map the build holds us to: every library of the tree, bottom up, one room per
# line group. A library may link only libraries listed before it, and the two families never
# link each other (a cloud target never links a dealership one, nor the other way; the
# platform serves both). docs/ARCHITECTURE.md draws the same rooms.
#
# A new library goes into the table at its place; configuring fails for a library that is
# missing from it and for a link that points up or across the families. The check runs at the
# end of configuring (suite_check_layers) and, on hand-made edges, as the test
# "LayerCheck.*" (cmake -P cmake/Layers.cmake). The includes are held to the same table by
# "LayerCheck.Includes" (cmake/include_check.py over the map suite_write_layer_map writes).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()

set(SUITE_LAYERS
    # platform: the stand-in layers both families stand on
    platform_win platform_xkeys xkeys_testing platform_win_window win_window_testing platform_comrt platform_com comtest_module platform_mfc
    platform_mfc_window platform_mfc_app platform_vcl vcl_testing platform_report platform_idevice
    # outside: the other parties' stand-ins (services, devices, the file manager, the maker's
    # libraries that need nothing of ours)
    cloudservice_core cloudservice_testing smsgateway_core smsgateway_testing cardreader cardreader_sim idevice_sim
    filemanager_layers filemanager_host maker_netul VexaNetUL VexaLogin vexalogin_interface skyplay_core
    # cloud foundation: the maker's public module, the libraries of the maker that use it, and
    # skydesk's foundation
    cloud_public cloud_public_signer vexabase maker_update_interface Tirrel cloud_foundation
    # cloud user-interface kit and start-up
    cloud_window_util cloud_ui cloud_ui_demo cloud_startup
    # the engines: the shared base, skyapi, skysync
    cloud_engine cloud_request cloud_request_asan skyapi_records cloud_api_core cloud_api_core_asan cloud_api_engine
    cloud_api_parts cloud_api_front skyapi skysync_records cloud_sync_base cloud_sync_tree cloud_sync_request
    cloud_sync_transfer cloud_sync_changes cloud_sync_front cloud_sync_engine cloud_sync cloud_sync_asan skysync
    # skydesk's client libraries, lower ones first
    client_netdisk client_netdisk_records client_netdisk_guide client_lists client_commands
    client_netdisk_reward_channel client_group_records client_binding client_dialogs client_dialogs_engine
    client_groups client_safebox client_sharing client_shell client_netdisk_ops client_netdisk_spaces client_file_menu
    client_file_list_dnd client_photo client_safebox_view client_groups_ui client_sharing_ui client_extras
    client_extras_ui client_netdisk_guide_ui client_netdisk_view client_device_thread client_device_android
    client_device_phone client_device_phone_ui client_backup client_albums client_viewer client_albums_viewer
    client_device client_device_ui client_backup_dialogs client_picbackup client_picbackup_ui
    # the file-manager companions
    shell_common shell_overlay skyshellext shell_menu skyshell shell_bar skybar
    # skydesk's own library, the tour and the installer
    client_skydesk skydesk_update_test_module intro_xml setup_drawing intro_core setup_core
    # dealership: schema, core, the business modules in their order, the tools
    dealer_schema dealer_schema_fixtures dealer_core dealer_core_testing dealer_forms dealer_khgl
    dealer_jczl dealer_cwgl dealer_rk dealer_ledger_testing dealer_repair dealer_repair_testing dealer_xs dealer_fw dealer_tjbb
    dealer_modules sms_gateway_client dbbackup_core smsdesk_core smsgate_pass smsgate_forms)

# Links that point up today and are to be mended; nothing may be added here.
set(SUITE_LAYER_WRONG_WAY_TODAY)

# The family of a folder of the tree: cloud, dealer or common.
function(suite_layer_family folder out)
  if(folder MATCHES "^(cloud|outside/maker|outside/cloudservice|outside/filemanager)(/|$)")
    set(${out} cloud PARENT_SCOPE)
  elseif(folder MATCHES "^(dealer|outside/cardreader|outside/smsgateway)(/|$)")
    set(${out} dealer PARENT_SCOPE)
  else()
    set(${out} common PARENT_SCOPE)
  endif()
endfunction()

# Checks edges "from>to" between libraries of the table, and "family:from>family:to" between
# any targets; answers the faults found, one per entry.
function(suite_layer_faults edges out)
  set(faults)
  foreach(edge IN LISTS edges)
    if(edge MATCHES "^([a-z]+):(.+)>([a-z]+):(.+)$")
      set(ff ${CMAKE_MATCH_1})
      set(from ${CMAKE_MATCH_2})
      set(tf ${CMAKE_MATCH_3})
      set(to ${CMAKE_MATCH_4})
      if(NOT ff STREQUAL tf AND NOT ff STREQUAL "common" AND NOT tf STREQUAL "common")
        list(APPEND faults "${from} (${ff}) links ${to} (${tf}): the families never link each other")
        continue()
      endif()
      if(ff STREQUAL "common" AND NOT tf STREQUAL "common")
        list(APPEND faults "${from} (platform) links ${to} (${tf}): the platform stands on neither family")
        continue()
      endif()
    elseif(edge MATCHES "^(.+)>(.+)$")
      set(from ${CMAKE_MATCH_1})
      set(to ${CMAKE_MATCH_2})
    else()
      continue()
    endif()
    list(FIND SUITE_LAYERS ${from} fi)
    list(FIND SUITE_LAYERS ${to} ti)
    if(fi LESS 0 OR ti LESS 0)
      continue()
    endif()
    if(ti GREATER_EQUAL fi AND NOT "${from}>${to}" IN_LIST SUITE_LAYER_WRONG_WAY_TODAY)
      list(APPEND faults "${from} links ${to}, which stands above it in cmake/Layers.cmake")
    endif()
  endforeach()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()

function(_suite_layer_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    _suite_layer_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Writes every library of the table to <build>/layer_map.txt for the include check
# (cmake/include_check.py, the test "LayerCheck.Includes"): one line each, tab-separated, with
# its place, family, folder, sources, include folders, interface include folders and links.
function(suite_write_layer_map targets)
  set(text)
  foreach(t IN LISTS targets)
    list(FIND SUITE_LAYERS ${t} index)
    if(index LESS 0)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    get_target_property(src ${t} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${src})
    suite_layer_family("${folder}" family)
    foreach(property SOURCES INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      set(${property})
      if(NOT type STREQUAL "INTERFACE_LIBRARY" OR property MATCHES "^INTERFACE_")
        get_target_property(${property} ${t} ${property})
        if("${${property}}" MATCHES "NOTFOUND$")
          set(${property})
        endif()
      endif()
    endforeach()
    string(APPEND text "${t}\t${index}\t${family}\t${src}\t${SOURCES}\t${INCLUDE_DIRECTORIES}\t"
                "${INTERFACE_INCLUDE_DIRECTORIES}\t${LINK_LIBRARIES};${INTERFACE_LINK_LIBRARIES}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layer_map.txt "${text}")
endfunction()

# Reads every target's links and stops configuring on a fault.
function(suite_check_layers)
  _suite_layer_targets(${CMAKE_SOURCE_DIR} targets)
  set(edges)
  set(faults)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(src ${t} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${src})
    suite_layer_family("${folder}" family)
    if(NOT type STREQUAL "EXECUTABLE" AND NOT t IN_LIST SUITE_LAYERS)
      list(APPEND faults "library ${t} (${folder}) has no place in cmake/Layers.cmake")
    endif()
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<(LINK_ONLY|BUILD_INTERFACE):(.*)>$" "\\2" link "${link}")
      if(NOT TARGET ${link} OR link STREQUAL t)
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        continue()
      endif()
      get_target_property(lsrc ${link} SOURCE_DIR)
      file(RELATIVE_PATH lfolder ${CMAKE_SOURCE_DIR} ${lsrc})
      suite_layer_family("${lfolder}" lfamily)
      # Programs, tests and benchmarks of the tree's common folders (tools, bench) may link
      # either family; a family's own programs may not link the other.
      if(NOT type STREQUAL "EXECUTABLE" OR NOT family STREQUAL "common")
        list(APPEND edges "${family}:${t}>${lfamily}:${link}")
      endif()
      if(NOT type STREQUAL "EXECUTABLE")
        list(APPEND edges "${t}>${link}")
      endif()
    endforeach()
  endforeach()
  suite_write_layer_map("${targets}")
  suite_layer_faults("${edges}" more)
  list(APPEND faults ${more})
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The link graph leaves the house map:\n  ${text}")
  endif()
endfunction()

# Script mode, for the check's own tests: cmake -DSUITE_LAYER_EDGES="a>b,..." -P Layers.cmake
# fails when any given edge is a fault.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  string(REPLACE "," ";" given "${SUITE_LAYER_EDGES}")
  suite_layer_faults("${given}" faults)
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "${text}")
  endif()
  message(STATUS "no fault in ${SUITE_LAYER_EDGES}")
endif()
