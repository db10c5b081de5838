# Reads the program's identity from config/app_config.hpp, where it is written once, into
# QUARTELA_<NAME> variables: kProductName gives QUARTELA_PRODUCT_NAME, kVersion QUARTELA_VERSION,
# and so on for every `inline constexpr std::string_view kName = "...";` line.
function(quartela_read_identity header)
  file(STRINGS "${header}" lines ENCODING UTF-8
       REGEX "^inline constexpr std::string_view k[A-Za-z]+ = \"[^\"]*\";$")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "k([A-Za-z]+) = \"([^\"]*)\"" _ "${line}")
    set(name "${CMAKE_MATCH_1}")
    set(value "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" name "${name}")
    string(TOUPPER "${name}" name)
    set(QUARTELA_${name} "${value}" PARENT_SCOPE)
    set(found_${name} TRUE)
  endforeach()
  foreach(required PRODUCT_NAME VERSION IDENTIFIER AUTHORS DESCRIPTION SHORT_NAME)
    if(NOT found_${required})
      message(FATAL_ERROR "${header} does not state the identity constant for ${required}")
    endif()
  endforeach()
endfunction()
