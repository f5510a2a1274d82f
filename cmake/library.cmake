# libzrvl, shared (libzrvl.so.1, exporting only the API's names through its version
# script) and static (libzrvl.a), of the core's objects and the API's; its headers,
# pkg-config file and CMake package. The shared library is the "library" component, the
# rest the "development" component, so that packages can part them.
# The libraries go where the machine's own lie: Debian's multiarch directory, beside the
# GdkPixbuf module's, where the machine has one.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(libdir ${CMAKE_INSTALL_LIBDIR})
endif()
set(ZRVL_INSTALL_LIBDIR ${libdir} CACHE STRING "Where libzrvl, its pkg-config file and CMake package go, under the prefix")

set(zrvl_objects)
foreach(layer ${zrvl_core_layers} zrv_api)
  get_target_property(type ${layer} TYPE)
  if(type STREQUAL OBJECT_LIBRARY)
    list(APPEND zrvl_objects $<TARGET_OBJECTS:${layer}>)
  endif()
endforeach()
set(zrvl_map ${CMAKE_SOURCE_DIR}/src/api/libzrvl.map)

add_library(zrvl_shared SHARED ${zrvl_objects})
add_library(zrvl_static STATIC ${zrvl_objects})
foreach(library zrvl_shared zrvl_static)
  target_include_directories(${library} INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                                                  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set_target_properties(${library} PROPERTIES OUTPUT_NAME zrvl LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
                                              ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endforeach()
string(REPLACE "." ";" version_parts ${PROJECT_VERSION})
list(GET version_parts 0 ZRVL_SOVERSION)
set_target_properties(zrvl_shared PROPERTIES SOVERSION ${ZRVL_SOVERSION} VERSION ${PROJECT_VERSION} EXPORT_NAME zrvl
                                             LINK_DEPENDS ${zrvl_map})
target_link_options(zrvl_shared PRIVATE -Wl,--version-script=${zrvl_map} -Wl,--no-undefined)
set_target_properties(zrvl_static PROPERTIES EXPORT_NAME zrvl_static POSITION_INDEPENDENT_CODE ON)
# C programs linking the archive need the C++ runtime the core is written against.
target_link_libraries(zrvl_static INTERFACE stdc++ m)

install(TARGETS zrvl_shared EXPORT zrvlTargets
        LIBRARY DESTINATION ${ZRVL_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
install(TARGETS zrvl_static EXPORT zrvlTargets ARCHIVE DESTINATION ${ZRVL_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/zrvl/zrvl.h include/zrvl/zrvl.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zrvl
        COMPONENT development)

# The pkg-config file names the prefix it is installed under, written as it is installed
# (cmake --install --prefix, or cpack's /usr), so that pkg-config recognises a system prefix.
set(ZRVL_PC_PREFIX "@prefix@")
configure_file(packaging/zrvl.pc.in ${CMAKE_BINARY_DIR}/packaging/zrvl.pc.in @ONLY)
install(CODE "set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/packaging/zrvl.pc.in\"
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZRVL_INSTALL_LIBDIR}/pkgconfig/zrvl.pc\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZRVL_INSTALL_LIBDIR}/pkgconfig/zrvl.pc\")"
  COMPONENT development)

include(CMakePackageConfigHelpers)
set(zrvl_cmake_dir ${ZRVL_INSTALL_LIBDIR}/cmake/zrvl)
configure_file(packaging/zrvlConfig.cmake.in ${CMAKE_BINARY_DIR}/packaging/zrvlConfig.cmake COPYONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/zrvlConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/zrvlConfig.cmake ${CMAKE_BINARY_DIR}/packaging/zrvlConfigVersion.cmake
        DESTINATION ${zrvl_cmake_dir} COMPONENT development)
install(EXPORT zrvlTargets NAMESPACE zrvl:: DESTINATION ${zrvl_cmake_dir} COMPONENT development)
