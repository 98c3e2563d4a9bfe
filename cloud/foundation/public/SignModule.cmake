# Module signing for our shared libraries.
#
# At configure time four RSA key pairs are made in <build>/modsign (never in the source
# tree): keys A, B, C (1024 bits) and D (4096 bits). Their public halves go into the
# generated header modsign_keys.h that the signature check compiles in; the private
# halves stay in the build folder. suite_sign_module(target) appends a signature
# trailer made with key D to a shared library after every link.
include_guard(GLOBAL)

find_program(SUITE_OPENSSL_EXECUTABLE openssl REQUIRED)
set(SUITE_MODSIGN_DIR ${CMAKE_BINARY_DIR}/modsign CACHE INTERNAL "Signing keys of the build")
file(MAKE_DIRECTORY ${SUITE_MODSIGN_DIR})

set(_modsign_header "// Generated at configure time: public moduli of the build's signing keys.\n#pragma once\n")
foreach(_key A B C D)
  if(_key STREQUAL "D")
    set(_bits 4096)
  else()
    set(_bits 1024)
  endif()
  set(_pem ${SUITE_MODSIGN_DIR}/key${_key}.pem)
  if(NOT EXISTS ${_pem})
    execute_process(COMMAND ${SUITE_OPENSSL_EXECUTABLE} genrsa -out ${_pem} ${_bits}
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "modsign: cannot make key ${_key}")
    endif()
    file(CHMOD ${_pem} PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
  execute_process(COMMAND ${SUITE_OPENSSL_EXECUTABLE} rsa -in ${_pem} -noout -modulus
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_QUIET)
  string(REGEX MATCH "Modulus=([0-9A-Fa-f]+)" _m "${_out}")
  if(NOT _rc EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "modsign: cannot read key ${_key}")
  endif()
  string(APPEND _modsign_header "#define MODSIGN_KEY_${_key} \"${CMAKE_MATCH_1}\"\n")
endforeach()
file(WRITE ${SUITE_MODSIGN_DIR}/modsign_keys.h.new "${_modsign_header}")
configure_file(${SUITE_MODSIGN_DIR}/modsign_keys.h.new ${SUITE_MODSIGN_DIR}/include/modsign_keys.h COPYONLY)

# suite_sign_module(target): signs the shared library after linking (trailer, key D).
function(suite_sign_module target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:modsign> sign --key ${SUITE_MODSIGN_DIR}/keyD.pem $<TARGET_FILE:${target}>
    COMMENT "Signing ${target}"
    VERBATIM)
  add_dependencies(${target} modsign)
endfunction()
