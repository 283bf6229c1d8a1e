# Packages made with cpack from a build folder: for the windows preset a ZIP
# holding Tessark.exe, tessark-cli.exe and a short read-me, ready to copy
# onto a Windows machine; natively a tarball of what `cmake --install`
# puts under its prefix (bin/tessark and its man page).
if(WIN32)
  if(TARGET Tessark)
    install(TARGETS Tessark RUNTIME DESTINATION .)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/cli/windows-readme.txt DESTINATION . RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME Tessark)
set(CPACK_PACKAGE_VENDOR Tessark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bitmaps to character pictures")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
