# Finds METIS (Debian: libmetis-dev) where it is installed: on the compiler's
# paths, under CMAKE_PREFIX_PATH, or under METIS_ROOT. Sets METIS_FOUND,
# METIS_INCLUDE_DIR and METIS_LIBRARY, and defines the imported target
# METIS::METIS. Used by ranvik's build and installed beside its package files,
# so that a project linking the installed library finds METIS the same way.
find_path(METIS_INCLUDE_DIR metis.h)
find_library(METIS_LIBRARY metis)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(METIS REQUIRED_VARS METIS_LIBRARY METIS_INCLUDE_DIR)
mark_as_advanced(METIS_INCLUDE_DIR METIS_LIBRARY)
if(METIS_FOUND AND NOT TARGET METIS::METIS)
  add_library(METIS::METIS UNKNOWN IMPORTED)
  set_target_properties(METIS::METIS PROPERTIES IMPORTED_LOCATION "${METIS_LIBRARY}"
                                                INTERFACE_INCLUDE_DIRECTORIES "${METIS_INCLUDE_DIR}")
endif()
