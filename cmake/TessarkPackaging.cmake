# Packages made with cpack from a build folder: for the windows preset a ZIP
# holding Tessark.exe, tessark-cli.exe, a short read-me and the licences,
# ready to copy onto a Windows machine; natively a tarball of what
# `cmake --install` puts under its prefix, or with `cpack -G DEB` a Debian
# package of the same files under /usr.
include(TessarkMaintainer)
set(_licenses ${CMAKE_SOURCE_DIR}/docs/licenses)

if(WIN32)
  if(TARGET Tessark)
    install(TARGETS Tessark RUNTIME DESTINATION .)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/cli/windows-readme.txt DESTINATION . RENAME README.txt)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES ${_licenses}/CLI11.txt ${_licenses}/mingw-w64.txt DESTINATION licenses)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  # The copyright file holds our licence and those of what the binary
  # contains; the libraries it links come with their own.
  set(_package_docs ${CMAKE_BINARY_DIR}/package-docs)
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE TESSARK_LICENSE_TEXT)
  file(READ ${_licenses}/CLI11.txt TESSARK_CLI11_LICENSE_TEXT)
  string(STRIP "${TESSARK_LICENSE_TEXT}" TESSARK_LICENSE_TEXT)
  string(STRIP "${TESSARK_CLI11_LICENSE_TEXT}" TESSARK_CLI11_LICENSE_TEXT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE
                                                                 ${_licenses}/CLI11.txt)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-copyright.in ${_package_docs}/copyright @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-changelog.in ${_package_docs}/changelog @ONLY)
  tessark_gzip(_changelog_gz SOURCE ${_package_docs}/changelog DIRECTORY ${_package_docs}/gz)
  add_custom_target(tessark_package_docs ALL DEPENDS ${_changelog_gz})
  install(FILES ${_package_docs}/copyright ${_changelog_gz} DESTINATION share/doc/tessark)

  set(CPACK_GENERATOR TGZ)
  set(CPACK_DEBIAN_PACKAGE_NAME tessark)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TESSARK_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends from the shared libraries that the binary actually links, and
  # the packages of the codec libraries, which it loads only when a picture
  # needs one (input/codec_library.h), so that no NEEDED entry names them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  get_property(_loaded GLOBAL PROPERTY TESSARK_LOADED_LIBRARIES)
  set(_loaded_packages)
  foreach(_file ${_loaded})
    get_filename_component(_real ${_file} REALPATH)
    execute_process(COMMAND dpkg-query -S ${_real} OUTPUT_VARIABLE _owner
                    RESULT_VARIABLE _status ERROR_QUIET)
    if(_status EQUAL 0 AND _owner MATCHES "^([^:,]+)")
      list(APPEND _loaded_packages ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _loaded_packages)
  list(JOIN _loaded_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PACKAGE_DESCRIPTION
      "tessark converts each picture into a text file beside it in which every pixel
becomes one character of a 16-step brightness ramp, one line per pixel row.
It can scale to a width or height, invert, use a ramp of its own, colour the
text with ANSI escapes and write HTML.")
endif()
set(CPACK_PACKAGE_NAME Tessark)
set(CPACK_PACKAGE_VENDOR Tessark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pictures to character pictures")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The Debian package built, unpacked into a throwaway folder and run there.
if(NOT WIN32 AND TESSARK_TESTS)
  get_property(_sonames GLOBAL PROPERTY TESSARK_LOADED_SONAMES)
  list(JOIN _sonames " " _sonames)
  # A Debug build (the sanitizers') has no fortified calls: its package is
  # checked for all but the hardening.
  if(TESSARK_HARDENING AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(_hardened 1)
  else()
    set(_hardened 0)
  endif()
  add_test(NAME package_deb_test
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_deb_test.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR}/docs/sample.bmp ${PROJECT_VERSION} "${_sonames}"
                   "${TESSARK_MAINTAINER}" ${_hardened})
  set_tests_properties(package_deb_test PROPERTIES TIMEOUT 300 LABELS package)
  # The same package made by scripts/package.sh, building the tool anew.
  add_test(NAME package_script_test
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_script_test.sh ${CMAKE_SOURCE_DIR}
                   ${CMAKE_SOURCE_DIR}/docs/sample.bmp ${PROJECT_VERSION} "${_sonames}")
  set_tests_properties(package_script_test PROPERTIES TIMEOUT 900 LABELS package)
endif()
