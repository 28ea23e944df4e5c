# ebom_limit_exports(target SYMBOLS names... CLASSES names... PATTERNS globs...)
#
# Exports from the shared library target only the given C symbols, the members,
# vtables and typeinfo of the given classes, and the C++ names that match the
# given globs (demangled, "*" matches anything). The compiler already hides
# what no header marks with VEK_EXPORT; the linker's version script written
# here also hides the standard library's template code that the library
# instantiates, which would otherwise be exported by default.
#
# The allowed names are kept in the target property EBOM_EXPORTED_NAMES (globs,
# or exact names when they hold a space), for the test that checks the built
# library (tests/exports).
function(ebom_limit_exports target)
  cmake_parse_arguments(ARG "" "" "SYMBOLS;CLASSES;PATTERNS" ${ARGN})
  set(cxx_globs ${ARG_PATTERNS})
  set(cxx_exact "")
  foreach(_class IN LISTS ARG_CLASSES)
    list(APPEND cxx_globs "${_class}::*")
    list(APPEND cxx_exact "vtable for ${_class}" "typeinfo for ${_class}" "typeinfo name for ${_class}")
  endforeach()

  set(_script "{\n  global:\n")
  foreach(_name IN LISTS ARG_SYMBOLS)
    string(APPEND _script "    ${_name};\n")
  endforeach()
  string(APPEND _script "    extern \"C++\" {\n")
  # A version script's glob cannot hold a space: a name with spaces is
  # matched literally (quoted); "?" stands for a space inside a glob.
  foreach(_glob IN LISTS cxx_globs)
    if(_glob MATCHES " ")
      string(APPEND _script "      \"${_glob}\";\n")
    else()
      string(APPEND _script "      ${_glob};\n")
    endif()
  endforeach()
  foreach(_name IN LISTS cxx_exact)
    string(APPEND _script "      \"${_name}\";\n")
  endforeach()
  string(APPEND _script "    };\n  local: *;\n};\n")
  set(_file ${PROJECT_BINARY_DIR}/exports/${target}.map)
  file(WRITE ${_file} "${_script}")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${_file}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_file})
  set_property(TARGET ${target} PROPERTY EBOM_EXPORTED_NAMES ${ARG_SYMBOLS} ${cxx_globs} ${cxx_exact})
  set_property(GLOBAL APPEND PROPERTY EBOM_LIMITED_LIBRARIES ${target})
endfunction()
