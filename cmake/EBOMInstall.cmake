# Installation: the module and host libraries, their public headers (into
# include/ebom, included as <ebom/...>), the toolkit library, the CMake
# package EBOM (targets EBOM::VEKOrbXML and EBOM::VEKHost, EBOM::ebomkit, and
# EBOM::ebomcxx when the C++ face is built), the pkg-config files and the tool. Included at the end of the
# top-level list.
include(CMakePackageConfigHelpers)

# The subsystem parts are OBJECT libraries linked into the module; their code
# is inside the shared library, so an installed client needs none of them,
# only the public headers. Keep them as usage requirements of the build tree alone.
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
target_include_directories(VEKOrbXML INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# The toolkit goes with the tool and the C++ face that run on it; its own
# headers are not installed.
set(_ebom_installed_targets VEKOrbXML VEKHost)
foreach(_target ebomkit ebomcxx)
  if(TARGET ${_target})
    list(APPEND _ebom_installed_targets ${_target})
  endif()
endforeach()
install(TARGETS ${_ebom_installed_targets} EXPORT EBOMTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The public headers: what a host needs to drive the export component, the
# loader and its model, the client tree, the data file generator, the save, the
# load diagnostic (base/) and the host layer types they name. The writer, the
# reader, the builders, the rest of the base and the host's XML wrapper stay
# inside.
set(EBOM_PUBLIC_HEADERS
  host/include/VEKHostTypes.h
  host/include/VEKUnicodeString.h
  host/include/VEKCollections.h
  host/include/VEKComponentModel.h
  host/include/VEKExportInterfaces.h
  base/include/VEKLoadDiagnostic.h
  export/include/VEKPexXMLFactory.h
  import/loader/include/VEKPexXMLLoader.h
  clientapi/include/VEKXmlAttribute.h
  clientapi/include/VEKXmlComponent.h
  clientapi/include/VEKXmlDocument.h
  clientapi/include/VEKXmlServer.h
  datafile/include/VEKOrbXMLDataFileGeneration.h
  xmlout/include/VEKReplaceFile.h)
file(GLOB _ebom_model_headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/import/model/include/*.h)
list(APPEND EBOM_PUBLIC_HEADERS ${_ebom_model_headers})
if(TARGET ebomcxx)
  # The C++ face and the value types it is made of, which are the toolkit's.
  list(APPEND EBOM_PUBLIC_HEADERS face/include/ebom/ebom.hpp kit/include/ebom/values.hpp)
endif()
list(TRANSFORM EBOM_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/)
install(FILES ${EBOM_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ebom)

# The schema of the E-BOM files, beside the headers that read and write them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/E-BOM.xsd DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ebom)

set(EBOM_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/EBOM)
install(EXPORT EBOMTargets NAMESPACE EBOM:: DESTINATION ${EBOM_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/EBOMConfig.cmake.in
  ${PROJECT_BINARY_DIR}/EBOMConfig.cmake INSTALL_DESTINATION ${EBOM_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/EBOMConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/EBOMConfig.cmake ${PROJECT_BINARY_DIR}/EBOMConfigVersion.cmake
  DESTINATION ${EBOM_PACKAGE_DIR})

# pkg-config: ebom (the module and the host layer) and, with the face, ebomcxx.
# The prefix is taken from where the file lies, so that an installed tree can
# be moved.
set(_ebom_pc_names ebom)
if(TARGET ebomcxx)
  list(APPEND _ebom_pc_names ebomcxx)
endif()
foreach(_pc IN LISTS _ebom_pc_names)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_pc}.pc.in ${PROJECT_BINARY_DIR}/${_pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${_pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
