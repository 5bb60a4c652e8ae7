# Installs the data-access library as the package "brimvale": one static library per layer, the
# whole library exported as brimvale::core (each layer as brimvale::<layer>), its headers under include/brimvale keeping their folders (so that
# #include "bb/c_business_basic.h" works as it does in this tree), and a package config for
# find_package(brimvale). All of it is the install component "dev" (the Debian package
# libbrimvale-dev, cmake/BrimvaleDeb.cmake); the programs are the component "brimvale".
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(BRIMVALE_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/brimvale)

set(BRIMVALE_LIBRARY_LAYERS platform ${BRIMVALE_SYSTEM_LAYERS} state codec physical logical keyed bb
  lines tables)
set(BRIMVALE_INSTALLED_TARGETS brimvale_core)
foreach(layer ${BRIMVALE_LIBRARY_LAYERS})
  set_target_properties(brimvale_${layer} PROPERTIES EXPORT_NAME ${layer})
  list(APPEND BRIMVALE_INSTALLED_TARGETS brimvale_${layer})
endforeach()
set_target_properties(brimvale_core PROPERTIES EXPORT_NAME core)
install(TARGETS ${BRIMVALE_INSTALLED_TARGETS} EXPORT brimvaleTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

# The library's own layers only: the application, the test doubles (platform/testing) and the
# test-host writer are not part of it.
foreach(layer ${BRIMVALE_LIBRARY_LAYERS})
  get_target_property(folder_headers brimvale_${layer} SOURCES)
  list(FILTER folder_headers INCLUDE REGEX "\\.h$")
  foreach(header ${folder_headers})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${header})
    get_filename_component(folder ${relative} DIRECTORY)
    install(FILES ${header} DESTINATION include/brimvale/${folder} COMPONENT dev)
  endforeach()
endforeach()

install(EXPORT brimvaleTargets NAMESPACE brimvale:: DESTINATION ${BRIMVALE_CONFIG_DIR}
  COMPONENT dev)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/brimvaleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/brimvaleConfig.cmake
  INSTALL_DESTINATION ${BRIMVALE_CONFIG_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/brimvaleConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/brimvaleConfig.cmake
  ${PROJECT_BINARY_DIR}/brimvaleConfigVersion.cmake
  DESTINATION ${BRIMVALE_CONFIG_DIR} COMPONENT dev)
