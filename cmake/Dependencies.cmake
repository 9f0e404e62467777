# Imports the third-party libraries that scripts/build-deps.sh installed into SUNDRAL_DEPS_PREFIX.
set(SUNDRAL_DEPS_PREFIX "" CACHE PATH "Prefix of the mingw dependency build (scripts/build-deps.sh)")
if(NOT SUNDRAL_DEPS_PREFIX OR NOT EXISTS "${SUNDRAL_DEPS_PREFIX}/.complete")
  message(FATAL_ERROR "SUNDRAL_DEPS_PREFIX must name a finished dependency build; run scripts/build-deps.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${SUNDRAL_DEPS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${SUNDRAL_DEPS_PREFIX}")

function(sundral_import name lib)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION "${SUNDRAL_DEPS_PREFIX}/lib/${lib}"
    INTERFACE_INCLUDE_DIRECTORIES "${SUNDRAL_DEPS_PREFIX}/include")
endfunction()

sundral_import(deps::mpg123 libmpg123.a)
set_property(TARGET deps::mpg123 PROPERTY INTERFACE_LINK_LIBRARIES shlwapi)
sundral_import(deps::sox libsox.a)
sundral_import(deps::mp3lame libmp3lame.a)
sundral_import(deps::taglib libtag.a)
set_target_properties(deps::taglib PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${SUNDRAL_DEPS_PREFIX}/include;${SUNDRAL_DEPS_PREFIX}/include/taglib"
  INTERFACE_COMPILE_DEFINITIONS TAGLIB_STATIC)

find_package(GTest CONFIG REQUIRED PATHS "${SUNDRAL_DEPS_PREFIX}" NO_DEFAULT_PATH)
