# The plug-in's exports are listed once, in plugin/varneltiff.def ("NAME = NAME@BYTES" for an
# entry point, with the stack bytes __stdcall gives it; "NAME = SYMBOL DATA" for data). The host
# tool's binding and the tests read the list as an X-macro header made from it at configure time:
#   VARNELTIFF_FUNCTION(IMPORT_CreateImage, 8)
#   VARNELTIFF_DATA(_ExportOptionForm, ExportOptionForm)
set(VARNELTIFF_EXPORT_LIST ${CMAKE_SOURCE_DIR}/plugin/varneltiff.def)
set(VARNELTIFF_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/generated)

function(varneltiff_make_export_list)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${VARNELTIFF_EXPORT_LIST})
  file(STRINGS ${VARNELTIFF_EXPORT_LIST} lines)
  set(text "// Made from plugin/varneltiff.def by cmake/export_list.cmake.\n")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ +([A-Za-z_0-9]+) = [A-Za-z_0-9]+@([0-9]+)$")
      string(APPEND text "VARNELTIFF_FUNCTION(${CMAKE_MATCH_1}, ${CMAKE_MATCH_2})\n")
    elseif(line MATCHES "^ +([A-Za-z_0-9]+) = ([A-Za-z_0-9]+) DATA$")
      string(APPEND text "VARNELTIFF_DATA(${CMAKE_MATCH_1}, ${CMAKE_MATCH_2})\n")
    elseif(NOT line MATCHES "^(LIBRARY |EXPORTS$)")
      message(FATAL_ERROR "plugin/varneltiff.def: a line of no known form: '${line}'")
    endif()
  endforeach()
  # Written only when it changes, so that a new configuration rebuilds nothing.
  file(CONFIGURE OUTPUT ${VARNELTIFF_GENERATED_INCLUDE}/plugin_exports.inc CONTENT "${text}")
endfunction()
