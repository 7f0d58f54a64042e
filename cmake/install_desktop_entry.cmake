# SPDX-License-Identifier: MIT
# Installs the desktop entry with Exec set to the program's full path under
# the prefix the install really uses (cmake --install --prefix, or /usr in
# the Debian package).
set(exec "${CMAKE_INSTALL_PREFIX}/${DOVETTA_BINDIR}/${DOVETTA_PROGRAM}")
get_filename_component(name "${DOVETTA_DESKTOP_IN}" NAME_WLE)
configure_file("${DOVETTA_DESKTOP_IN}" "${DOVETTA_DESKTOP_WORK}/${name}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DOVETTA_APPLICATIONS}" TYPE FILE
     FILES "${DOVETTA_DESKTOP_WORK}/${name}")
