# tessark_gzip(out SOURCE file DIRECTORY dir) makes dir/<name>.gz of the
# file at build time and sets `out` to its path, for a target to depend on.
# -n keeps the name and time stamp out, so that packages are reproducible.
function(tessark_gzip out)
  cmake_parse_arguments(G "" "SOURCE;DIRECTORY" "" ${ARGN})
  get_filename_component(name ${G_SOURCE} NAME)
  add_custom_command(
    OUTPUT ${G_DIRECTORY}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${G_DIRECTORY}
    COMMAND ${CMAKE_COMMAND} -E copy ${G_SOURCE} ${G_DIRECTORY}/${name}
    COMMAND gzip -9nf ${G_DIRECTORY}/${name}
    DEPENDS ${G_SOURCE}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(${out} ${G_DIRECTORY}/${name}.gz PARENT_SCOPE)
endfunction()
