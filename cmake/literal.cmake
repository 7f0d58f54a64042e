# SPDX-License-Identifier: MIT
# The text as it must stand between the quotes of a C++ string literal.
function(dovetta_string_literal out value)
  string(REPLACE "\\" "\\\\" escaped "${value}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()
