# The icon font: the webfont's TrueType file embedded as a resource under
# ":/mdi/fonts/", and the glyph table generated from the package's stylesheet.
# scripts/install-deps fetches the package into the default folder below.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_mdi_cache "$ENV{XDG_CACHE_HOME}")
else()
  set(_mdi_cache "$ENV{HOME}/.cache")
endif()
set(ORLAVINE_MDI_DIR "${_mdi_cache}/orlavine/mdi-font-2.3.54" CACHE PATH
  "The unpacked npm package @mdi/font@2.3.54")

set(_mdi_css "${ORLAVINE_MDI_DIR}/css/materialdesignicons.css")
set(_mdi_ttf "${ORLAVINE_MDI_DIR}/fonts/materialdesignicons-webfont.ttf")
set(_mdi_license "${ORLAVINE_MDI_DIR}/license.md")
foreach(file ${_mdi_css} ${_mdi_ttf} ${_mdi_license})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The icon font is missing (${file}): run scripts/install-deps, "
      "or point ORLAVINE_MDI_DIR at the unpacked @mdi/font@2.3.54 package.")
  endif()
endforeach()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_mdi_out "${CMAKE_CURRENT_BINARY_DIR}/generated/statiques")
set(_mdi_names "${_mdi_out}/MaterialDesignIconsNames.inc")
set(_mdi_source "${_mdi_out}/MaterialDesignIconsTable.cpp")
file(MAKE_DIRECTORY ${_mdi_out})
add_custom_command(
  OUTPUT ${_mdi_names} ${_mdi_source}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/mdi_table.py
    --css ${_mdi_css} --names ${_mdi_names} --source ${_mdi_source}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/mdi_table.py ${_mdi_css}
  COMMENT "Generating the icon font's glyph table"
  VERBATIM)
target_sources(orlavine_app PRIVATE ${_mdi_names} ${_mdi_source})
target_include_directories(orlavine_app PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")

# The font carries its licence with it, as the licence asks.
qt_add_resources(orlavine_app "mdi_font" PREFIX "/mdi" BASE "${ORLAVINE_MDI_DIR}"
  FILES ${_mdi_ttf} ${_mdi_license})
