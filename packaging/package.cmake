# `make package`: one Debian package with the host, the screen modules, the
# application server and its systemd unit (CPack's DEB generator).
#
#   /usr/bin/eventos, /usr/bin/eventos-server     links to the programs in
#   /usr/lib/eventos/bin/                          next to their libraries and
#   /usr/lib/eventos/lib/                          modules (the host loads its
#                                                  screens from ../lib)
#   /usr/lib/systemd/system/eventos-server.service
#   /etc/eventos/server.ini                        the service's settings (conffile)
#   /var/lib/eventos/                              the SQLite file, owned by "eventos"
set(EVENTOS_PKG_PROGRAMS eventos eventos-server)
set(EVENTOS_PKG_LIBRARIES eventos_dataset eventos_client eventos_widgets
    Pkg_ORE03300 ORE03302 ORE00610)
foreach(t ${EVENTOS_PKG_PROGRAMS} ${EVENTOS_PKG_LIBRARIES})
  if(NOT TARGET ${t})
    return() # a partial build (fuzzing) makes no package
  endif()
endforeach()

# Installed programs and libraries find each other where they lie.
set_target_properties(${EVENTOS_PKG_PROGRAMS} ${EVENTOS_PKG_LIBRARIES} PROPERTIES
  INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS ${EVENTOS_PKG_PROGRAMS} RUNTIME DESTINATION lib/eventos/bin)
install(TARGETS ${EVENTOS_PKG_LIBRARIES} LIBRARY DESTINATION lib/eventos/lib NAMELINK_SKIP)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package-links)
foreach(p ${EVENTOS_PKG_PROGRAMS})
  file(CREATE_LINK ../lib/eventos/bin/${p} ${CMAKE_BINARY_DIR}/package-links/${p} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/package-links/${p} DESTINATION bin)
endforeach()

set(pkg ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${pkg}/eventos-server.service DESTINATION lib/systemd/system)
install(FILES ${pkg}/server.ini DESTINATION /etc/eventos
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
install(DIRECTORY DESTINATION /var/lib/eventos)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/eventos)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eventos)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Equipe Eventos <eventos@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Eventos: lançamento do orçamento padrão (programa, módulos e servidor de aplicação)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Libraries from dpkg-shlibdeps; the Qt plugins the programs load at run time
# (SQL drivers, the window system) and useradd by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, passwd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg}/postinst ${pkg}/prerm ${pkg}/postrm ${pkg}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
