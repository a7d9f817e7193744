# The Debian package of the console host and the plugin (scripts/package-deb.sh):
# what `cmake --install` puts under /usr, with the shared libraries the binaries
# link found by dpkg-shlibdeps and svn, which every operation runs, added.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quibel-console)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-panel terminal file manager with a Subversion front end")
set(CPACK_PACKAGE_DESCRIPTION
    "quibel-console is a two-panel file manager for the terminal that loads plugins of the ANSI plugin\n"
    "interface 1.70. It comes with Quibel, a Subversion front end that runs the svn client for update,\n"
    "commit, log, differences, blame and the other operations, and lists a working copy with the status\n"
    "of each entry.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quibel developers <quibel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS subversion)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
