# Installs the build tree into a fresh prefix, builds the client project in
# package-client/ against the installed EBOM package and runs it and the
# installed tool. Called by ctest with BUILD_DIR, CLIENT_DIR, WORK_DIR and EBOM_VERSION.
foreach(_var BUILD_DIR CLIENT_DIR WORK_DIR EBOM_VERSION)
  if(NOT ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
set(_prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _result EQUAL 0)
    string(REPLACE ";" " " _command "${ARGN}")
    message(FATAL_ERROR "failed (${_result}): ${_command}\n${_out}\n${_err}")
  endif()
  set(run_output "${_out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_prefix})
run(${CMAKE_COMMAND} -S ${CLIENT_DIR} -B ${WORK_DIR}/client -DCMAKE_PREFIX_PATH=${_prefix}
    -DEBOM_VERSION=${EBOM_VERSION})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/client)
run(${WORK_DIR}/client/package_client)
message(STATUS "${run_output}")
run(${_prefix}/bin/ebom --version)
if(NOT run_output MATCHES "^ebom [0-9]")
  message(FATAL_ERROR "the installed tool printed: ${run_output}")
endif()
run(${_prefix}/bin/ebom_generate --help)
if(NOT run_output MATCHES "^usage: ebom_generate")
  message(FATAL_ERROR "the installed generator printed: ${run_output}")
endif()
