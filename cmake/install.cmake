# The installed layout: zipnav on PATH; its tools in libexec/zipnav, where the program looks
# for them beside its bin/; the default data files in share/zipnav; the man pages, naming the
# real installed paths and compressed. `make package` turns the same layout under /usr into
# a Debian package, with its changelog and copyright file.
option(ZIPNAV_INSTALL_TOOL_LINKS "Also install the tools as zipnav-pkzip, zipnav-lha, ... in bin/" OFF)

install(TARGETS zipnav zipnav-process RUNTIME DESTINATION bin)
install(TARGETS zipnav-tools RUNTIME DESTINATION libexec/zipnav)
foreach(tool ${ZIPNAV_TOOLS})
  install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${tool} DESTINATION libexec/zipnav)  # a link
endforeach()
install(FILES data/ZIPNAV.GRP data/ZIPNAV.SYS DESTINATION share/zipnav)
# The archiver settings a BBS package (ENiGMA½) takes, ready to merge into its own.
install(FILES docs/enigma-archivers.json DESTINATION share/doc/zipnav)
install(CODE "set(ZIPNAV_MAN_PAGES \"${CMAKE_SOURCE_DIR}/docs/man/zipnav.1;${CMAKE_SOURCE_DIR}/docs/man/zipnav-tools.1;${CMAKE_SOURCE_DIR}/docs/man/zipnav-process.1\")
set(ZIPNAV_MAN_WORK_DIR \"${CMAKE_BINARY_DIR}/man\")")
install(SCRIPT cmake/install_man.cmake)

if(ZIPNAV_INSTALL_TOOL_LINKS)
  # Relative links, so a moved prefix keeps them working; installed as links, not copies.
  set(link_dir ${CMAKE_BINARY_DIR}/tool-links)
  file(MAKE_DIRECTORY ${link_dir})
  foreach(tool ${ZIPNAV_TOOLS})
    file(CREATE_LINK ../libexec/zipnav/${tool} ${link_dir}/zipnav-${tool} SYMBOLIC)
    install(FILES ${link_dir}/zipnav-${tool} DESTINATION bin)
  endforeach()
endif()

# make install and make package build first; cpack itself (as the package test runs it, beside
# other tests) must not rebuild the binaries they are running.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zipnav)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Installed with DESTDIR, so the install steps see the prefix the package has (/usr), not
# the staging directory: the man pages name /usr/libexec/zipnav.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
configure_file(cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/package-docs/changelog.Debian @ONLY)
configure_file(cmake/package_docs.cmake.in ${CMAKE_BINARY_DIR}/package_docs.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_BINARY_DIR}/package_docs.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen archive manager for BBS file areas (QUiLLAR v1)")
# CPack puts the summary above as the first line.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Keyboard-driven archive manager with the look and keys of a DOS program."
       "Browses file areas, edits the FILE_ID.DIZ inside ZIP archives, tests, repairs,"
       "lists and re-packs ZIPs, converts LHA, ARJ and ARC archives and manages files,"
       "through its own PKZIP, PKUNZIP, PKZIPFIX, LHA, ARJ, ARC, MOVE and DELTREE.")
set(CPACK_PACKAGE_CONTACT "ZIPNAV maintainers <maintainers@zipnav.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime libraries come from what the binaries actually link (dpkg-shlibdeps), and
# libzip, which the ZIP tools load when they first need it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libzip4 (>= ${LIBZIP_VERSION})")
set(CPACK_STRIP_FILES ON)
include(CPack)
