# Installs the build tree into a fresh prefix and checks what a user gets: the
# versioned libraries and pkg-config files, the public headers alone under
# include/ebom, none of them pulling in Xerces-C; the client project in
# package-client/ built with find_package(EBOM) and again with pkg-config, and
# run; the C++ face's example program and every program of docs/library.md
# built against the package and run on the gearbox; the installed Python
# module, where there is one; the installed tools.
# Called by ctest with BUILD_DIR, CLIENT_DIR, WORK_DIR, EBOM_VERSION, CXX (the
# compiler for the pkg-config builds), EXAMPLES_DIR and DOCS_DIR.
cmake_minimum_required(VERSION 3.16)
foreach(_var BUILD_DIR CLIENT_DIR WORK_DIR EBOM_VERSION CXX EXAMPLES_DIR DOCS_DIR)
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

foreach(_lib VEKOrbXML VEKHost ebomkit ebomcxx)
  file(GLOB _versioned ${_prefix}/lib*/lib${_lib}.so.0)
  if(NOT _versioned)
    message(FATAL_ERROR "lib${_lib}.so.0 (the SONAME) is not installed")
  endif()
endforeach()
file(GLOB _pc_dir LIST_DIRECTORIES true ${_prefix}/lib*/pkgconfig)
foreach(_pc ebom ebomcxx)
  if(NOT EXISTS ${_pc_dir}/${_pc}.pc)
    message(FATAL_ERROR "no pkg-config file ${_pc}.pc beside the CMake package")
  endif()
endforeach()

# The public headers alone; the writer's, the reader's and the builders' stay
# inside. None of them needs a Xerces-C header.
file(GLOB _headers RELATIVE ${_prefix}/include/ebom ${_prefix}/include/ebom/*)
foreach(_internal VEKXmlWriter.h VEKDOMHelpers.h VEKPexReaderHandler.h VEKXMLParser.h VEKFileServices.h)
  if(_internal IN_LIST _headers)
    message(FATAL_ERROR "the internal header ${_internal} is installed")
  endif()
endforeach()
foreach(_header IN LISTS _headers)
  file(STRINGS ${_prefix}/include/ebom/${_header} _xerces REGEX "#include <xercesc/")
  if(_xerces)
    message(FATAL_ERROR "the installed ${_header} includes Xerces-C: ${_xerces}")
  endif()
endforeach()
run(${CMAKE_COMMAND} -S ${CLIENT_DIR} -B ${WORK_DIR}/client -DCMAKE_PREFIX_PATH=${_prefix}
    -DEBOM_VERSION=${EBOM_VERSION} -DEXAMPLES_DIR=${EXAMPLES_DIR})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/client)
run(${WORK_DIR}/client/package_client)
message(STATUS "${run_output}")

# The same programs built with pkg-config alone, as docs/library.md says: the
# client with ebom.pc, the face's example with ebomcxx.pc, each with the run
# path that pkg-config names, and run from the private prefix.
find_program(_pkg_config NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${_pc_dir})
file(READ ${DOCS_DIR}/library.md _library_doc)
string(FIND "${_library_doc}" [[-Wl,-rpath,"$(pkg-config --variable=libdir ebomcxx)"]] _doc_rpath)
if(_doc_rpath EQUAL -1)
  message(FATAL_ERROR "docs/library.md no longer shows the run path that this test builds with")
endif()
function(pkg_config_value output)
  execute_process(COMMAND ${_pkg_config} ${ARGN} RESULT_VARIABLE _result
    OUTPUT_VARIABLE _value ERROR_VARIABLE _err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "pkg-config ${ARGN} failed: ${_err}")
  endif()
  set(${output} "${_value}" PARENT_SCOPE)
endfunction()
pkg_config_value(_libdir --variable=libdir ebomcxx)
if(NOT IS_DIRECTORY ${_libdir} OR NOT EXISTS ${_libdir}/libebomcxx.so.0)
  message(FATAL_ERROR "pkg-config's libdir (${_libdir}) does not hold the installed libraries")
endif()
# rpath: "rpath" to build with pkg-config's libdir as the run path, else none.
function(build_with_pkg_config package source output)
  pkg_config_value(_flags --cflags --libs ${package})
  separate_arguments(_flags UNIX_COMMAND "${_flags}")
  set(_rpath -Wl,-rpath,${_libdir})
  if(ARGV3 STREQUAL "no-rpath")
    set(_rpath)
  endif()
  run(${CXX} -std=c++17 ${source} ${_flags} ${_rpath} -o ${output})
endfunction()
build_with_pkg_config(ebom ${CLIENT_DIR}/main.cpp ${WORK_DIR}/pc_client)
run(${WORK_DIR}/pc_client)
build_with_pkg_config(ebomcxx ${EXAMPLES_DIR}/product_tree.cpp ${WORK_DIR}/pc_product_tree)
# Without a run path the program finds its libraries by LD_LIBRARY_PATH.
build_with_pkg_config(ebomcxx ${EXAMPLES_DIR}/product_tree.cpp ${WORK_DIR}/pc_product_tree_plain no-rpath)

# The C++ face's example on the gearbox that the installed tool exports.
run(${_prefix}/bin/ebom export ${EXAMPLES_DIR}/gearbox.json -o ${WORK_DIR}/gearbox.xml)
run(${WORK_DIR}/pc_product_tree ${WORK_DIR}/gearbox.xml)
if(NOT run_output MATCHES "Gearbox GB-200")
  message(FATAL_ERROR "the face's example built with pkg-config printed:\n${run_output}")
endif()
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${_libdir} ${WORK_DIR}/pc_product_tree_plain ${WORK_DIR}/gearbox.xml)
if(NOT run_output MATCHES "Gearbox GB-200")
  message(FATAL_ERROR "the face's example run with LD_LIBRARY_PATH printed:\n${run_output}")
endif()
run(${WORK_DIR}/client/product_tree ${WORK_DIR}/gearbox.xml ${WORK_DIR}/copy.xml)
if(NOT run_output MATCHES "Gearbox GB-200" OR NOT run_output MATCHES "the same values")
  message(FATAL_ERROR "the installed face's example printed:\n${run_output}")
endif()

# The installed Python module, where one was built, imported from the prefix
# alone: it finds the toolkit, the face and the module beside the other
# libraries, wherever the prefix is.
file(GLOB_RECURSE _binding ${_prefix}/*/_ebom.cpython-*.so)
if(_binding)
  list(GET _binding 0 _binding)
  get_filename_component(_package_dir ${_binding} DIRECTORY)
  get_filename_component(_site_dir ${_package_dir} DIRECTORY)
  string(REGEX MATCH "cpython-([0-9])([0-9]+)" _tag ${_binding})
  find_program(_python NAMES python${CMAKE_MATCH_1}.${CMAKE_MATCH_2} REQUIRED)
  run(${CMAKE_COMMAND} -E env PYTHONPATH=${_site_dir} ${_python} -c
      "import ebom, sys\np = ebom.load(sys.argv[1])\nprint(p.root.name, len(ebom.bom(p)), ebom.__file__)"
      ${WORK_DIR}/gearbox.xml)
  if(NOT run_output MATCHES "^Gearbox GB-200 5 ${_package_dir}/")
    message(FATAL_ERROR "the installed Python module printed: ${run_output}")
  endif()
endif()

# Every program of docs/library.md, built against the package and run on the
# gearbox in a directory of its own (some write files there).
file(STRINGS ${DOCS_DIR}/library.md _doc_lines)
set(_in_block FALSE)
set(_block 0)
file(MAKE_DIRECTORY ${WORK_DIR}/docs)
foreach(_line IN LISTS _doc_lines)
  if(_line STREQUAL "```cpp")
    set(_in_block TRUE)
    math(EXPR _block "${_block} + 1")
    file(WRITE ${WORK_DIR}/docs/program${_block}.cpp "")
  elseif(_in_block AND _line STREQUAL "```")
    set(_in_block FALSE)
    build_with_pkg_config("ebom;ebomcxx" ${WORK_DIR}/docs/program${_block}.cpp ${WORK_DIR}/docs/program${_block})
    execute_process(COMMAND ${WORK_DIR}/docs/program${_block} ${WORK_DIR}/gearbox.xml
      WORKING_DIRECTORY ${WORK_DIR}/docs RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    if(NOT _result EQUAL 0)
      message(FATAL_ERROR "program ${_block} of docs/library.md failed (${_result}):\n${_out}\n${_err}")
    endif()
  elseif(_in_block)
    file(APPEND ${WORK_DIR}/docs/program${_block}.cpp "${_line}\n")
  endif()
endforeach()
if(_block LESS 7)
  message(FATAL_ERROR "docs/library.md: ${_block} programs found, expected seven")
endif()

run(${_prefix}/bin/ebom --version)
if(NOT run_output MATCHES "^ebom [0-9]")
  message(FATAL_ERROR "the installed tool printed: ${run_output}")
endif()
# The generator comes with the benchmarks, when they are built.
if(EXISTS ${BUILD_DIR}/bench)
  run(${_prefix}/bin/ebom_generate --help)
  if(NOT run_output MATCHES "^usage: ebom_generate")
    message(FATAL_ERROR "the installed generator printed: ${run_output}")
  endif()
endif()

# The schema beside the headers; the installed tool validates with its own copy.
if(NOT EXISTS ${_prefix}/include/ebom/E-BOM.xsd)
  message(FATAL_ERROR "the schema is not installed beside the headers")
endif()
file(WRITE ${WORK_DIR}/check.xml "<?xml version=\"1.0\"?>\n<E-BOM Version=\"0.2\"><Document Type=\"Part\" Identifier=\"a\" Name=\"a\" FilePath=\"a\"/></E-BOM>\n")
run(${_prefix}/bin/ebom validate ${WORK_DIR}/check.xml)
if(NOT run_output MATCHES "0 errors, 0 warnings")
  message(FATAL_ERROR "the installed tool's validate printed: ${run_output}")
endif()
