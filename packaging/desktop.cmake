# The desktop's files: the MIME types of the picture files, their file(1) magic, the
# thumbnailer that runs zrvthumb, and the GdkPixbuf loader module in GdkPixbuf's loaders
# directory, as it lies under GdkPixbuf's own prefix (lib/<triplet>/gdk-pixbuf-2.0/2.10.0/
# loaders on Debian). No cache is made here: a package's triggers renew the MIME
# database and the loaders' cache, and a prefix install is pointed at them (zrvthumb(1)).
find_package(PkgConfig REQUIRED)
pkg_get_variable(gdk_pixbuf_prefix gdk-pixbuf-2.0 prefix)
pkg_get_variable(gdk_pixbuf_moduledir gdk-pixbuf-2.0 gdk_pixbuf_moduledir)
file(RELATIVE_PATH loaders ${gdk_pixbuf_prefix} ${gdk_pixbuf_moduledir})
set(ZRVL_PIXBUF_LOADERS ${loaders} CACHE STRING "Where the GdkPixbuf loader module goes, under the prefix")

install(FILES packaging/zrvl-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME zrvl.xml)
install(FILES packaging/zrvl.magic DESTINATION ${CMAKE_INSTALL_DATADIR}/zrvl)
install(TARGETS pixbufloader-zrv LIBRARY DESTINATION ${ZRVL_PIXBUF_LOADERS})
# The thumbnailer names zrvthumb by its installed path, known only when the install runs
# (cmake --install --prefix, or the package's /usr); it is made in a folder of that
# install's own, as installs into other places may run at the same time, removed after.
install(CODE "
  set(ZRVTHUMB \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zrvthumb\")
  string(MD5 install_id \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(thumbnailer \"${CMAKE_BINARY_DIR}/packaging/\${install_id}/zrvl.thumbnailer\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/zrvl.thumbnailer.in\" \"\${thumbnailer}\" @ONLY)
  file(INSTALL \"\${thumbnailer}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/thumbnailers\")
  file(REMOVE_RECURSE \"${CMAKE_BINARY_DIR}/packaging/\${install_id}\")")
