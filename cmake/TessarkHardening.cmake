# The hardening flags that Debian builds its packages with (dpkg-buildflags
# with hardening=+all but for the stack-clash and control-flow flags, which
# Debian 12 adds only on some architectures): fortified C library calls,
# stack protectors, a read-only relocation table bound at start, and a
# position-independent executable. Linux builds only: mingw-w64's runtime
# has no _chk calls, and a PE file has no RELRO.
option(TESSARK_HARDENING "Build with Debian's hardening flags (Linux only)" ON)

if(TESSARK_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # _FORTIFY_SOURCE works only with the optimiser on (and warns without it,
  # which -Werror makes an error), so not in a Debug build such as the
  # sanitizers'.
  add_compile_options(-fstack-protector-strong
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
