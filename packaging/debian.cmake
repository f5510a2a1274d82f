# The Debian packages: "cpack -G DEB" in the build directory makes zrvl_VERSION_ARCH.deb of
# the installed layout under /usr, with the shared libraries' packages (libpng, SDL2,
# GdkPixbuf and GLib, the C and C++ runtimes) found by dpkg-shlibdeps as its dependencies,
# and Unifont's. It has no maintainer scripts: its MIME entry and GdkPixbuf module lie
# where the file triggers of shared-mime-info and GdkPixbuf look, so dpkg has the MIME
# database and the loaders' cache renewed whenever it is installed or removed. Beside it,
# from the install's "library" and "development" components: libzrvl1, the shared
# library with its shlibs file, which has ldconfig run through dpkg's trigger; and
# libzrvl-dev, the headers, the static library, the pkg-config file and the CMake package;
# and from the "python" component python3-zrvl, the Python module and its Pillow plugin for
# the python3 it was built for (its extension holds the library's objects).
set(ZRVL_PACKAGE_MAINTAINER "zrvl maintainers <maintainers@zrvl.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zrvl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZRVL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME zrvl)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "zrvl shows the pictures of one game's .ZRV and .P files as the NEC
PC-9801 did, in 640 x 400 and 16 colours, on a virtual PC-9801 screen kept in a
shared file. Its command line, console messages and exit codes are those of the
machine program.
.
The tools around it: pc98view, a live window on the screen; pc98screen, which
saves, dumps, loads and inspects it; magdsave and pngdsave, which save an area
as MAG or PNG; zrvpack and zrvunpack, which pack PNG pictures into picture
files and take them apart again; zrvpack-draw, which draws the sample pictures
installed with them.
.
On the desktop: the file types of .ZRV and .P files, with file(1) magic;
zrvthumb, the file managers' thumbnailer; and a GdkPixbuf loader module, with
which image viewers such as Eye of GNOME open the pictures.")
# Unifont's glyphs draw the text screen in pc98view and "pc98screen png --text"; the
# bash completion is loaded by bash-completion.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_DEPENDS unifont)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS bash-completion)

# The summary line of every package is the project's description.
set(zrvl_library_text "libzrvl draws the pictures of one game's .ZRV and .P picture files on a
PC-9801 screen held in memory, picture by picture as the machine program showed
them, and renders that screen as indexed or RGBA pixels. It also tells picture
files by their content and encodes pictures back into such files.")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)  # for the packages that hold a library with a soname
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libzrvl${ZRVL_SOVERSION})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "${zrvl_library_text}\n.\nThis package holds the shared library.")
# ldconfig runs through dpkg's trigger. cpack writes maintainer scripts that call it
# unless the control files name a postinst and a postrm: they are named, and there are none.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/library/triggers
    ${CMAKE_SOURCE_DIR}/packaging/library/postinst ${CMAKE_SOURCE_DIR}/packaging/library/postrm)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzrvl-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libzrvl${ZRVL_SOVERSION} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${zrvl_library_text}\n.\nThis package holds the development files: the C and C++ headers, the\nstatic library, the pkg-config file and the CMake package.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zrvl)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${ZRVL_PYTHON_VERSION}~), python3 (<< ${ZRVL_PYTHON_NEXT_VERSION})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-pil, python3-numpy")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "${zrvl_library_text}\n.\nThis package holds the Python module zrvl, which gives the pictures' colour\nnumbers and palettes, and its Pillow plugin zrvl.pillow, with which Pillow\nopens and saves the files as indexed images.")

# What Debian wants beside every package in /usr/share/doc/zrvl: the licence as a
# machine-readable copyright file, made from LICENSE, and the changelog, compressed.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" found "${licence}")
set(ZRVL_COPYRIGHT ${CMAKE_MATCH_1})
string(FIND "${licence}" "Permission" notice_start)
string(SUBSTRING "${licence}" ${notice_start} -1 notice)
string(STRIP "${notice}" notice)
string(REPLACE "\n\n" "\n.\n" notice "${notice}")
string(REPLACE "\n" "\n " ZRVL_LICENCE_NOTICE " ${notice}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9n -c INPUT_FILE ${CMAKE_SOURCE_DIR}/packaging/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE
                                                             ${CMAKE_SOURCE_DIR}/packaging/changelog)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(component library development python)
  string(TOUPPER ${component} name)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${name}_PACKAGE_NAME} COMPONENT ${component})
endforeach()
include(CPack)
