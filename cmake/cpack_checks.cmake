# SPDX-License-Identifier: MIT
# Read by cpack before it packages. Without dpkg-shlibdeps CPack quietly
# leaves the libraries out of Depends, and the package installs cleanly but
# cannot start: stop instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(DOVETTA_SHLIBDEPS dpkg-shlibdeps)
  if(NOT DOVETTA_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing (Debian package dpkg-dev); "
                        "without it the package would not depend on the Qt libraries")
  endif()
endif()
