# Installation: the module and host libraries, their public headers (into
# include/ebom), the CMake package EBOM (targets EBOM::VEKOrbXML and
# EBOM::VEKHost) and the tool. Included at the end of the top-level list.
include(CMakePackageConfigHelpers)

# The subsystem parts are OBJECT libraries linked into the module; their code
# is inside the shared library, so an installed client needs none of them,
# only their headers. Keep them as usage requirements of the build tree alone.
get_property(_ebom_parts GLOBAL PROPERTY EBOM_MODULE_PARTS)
get_target_property(_ebom_links VEKOrbXML INTERFACE_LINK_LIBRARIES)
set(_ebom_interface_links "")
foreach(_lib IN LISTS _ebom_links)
  if(_lib IN_LIST _ebom_parts)
    list(APPEND _ebom_interface_links "$<BUILD_INTERFACE:${_lib}>")
  else()
    list(APPEND _ebom_interface_links "${_lib}")
  endif()
endforeach()
set_target_properties(VEKOrbXML PROPERTIES
  INTERFACE_LINK_LIBRARIES "${_ebom_interface_links}"
  INSTALL_RPATH "$ORIGIN")
target_include_directories(VEKOrbXML INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/ebom>)

install(TARGETS VEKOrbXML VEKHost EXPORT EBOMTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every include/ folder of the tree holds public headers.
foreach(_dir host xmlout export import/model import/reader import/loader clientapi datafile)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${_dir}/include)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${_dir}/include/
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ebom
      FILES_MATCHING PATTERN "*.h")
  endif()
endforeach()

set(EBOM_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/EBOM)
install(EXPORT EBOMTargets NAMESPACE EBOM:: DESTINATION ${EBOM_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/EBOMConfig.cmake.in
  ${PROJECT_BINARY_DIR}/EBOMConfig.cmake INSTALL_DESTINATION ${EBOM_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/EBOMConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/EBOMConfig.cmake ${PROJECT_BINARY_DIR}/EBOMConfigVersion.cmake
  DESTINATION ${EBOM_PACKAGE_DIR})
