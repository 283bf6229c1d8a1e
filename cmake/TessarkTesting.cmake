# GoogleTest: the machine's own package natively, built from Debian's source
# copy when cross-compiling for Windows. Without TESSARK_TESTS nothing here
# is looked for, and every directory leaves out its test parts, so that the
# tool alone builds with nothing but a compiler and its libraries.
if(TESSARK_TESTS)
  enable_testing()
  if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(TESSARK_GTEST_MAIN gtest_main)
    set(TESSARK_GMOCK gmock)
  else()
    find_package(GTest REQUIRED)
    set(TESSARK_GTEST_MAIN GTest::gtest_main)
    set(TESSARK_GMOCK GTest::gmock)
  endif()
endif()

# tessark_add_test(name SOURCES a_test.cpp ... LIBS lib ... [LABELS l ...])
# One test program is one CTest test. Under the windows preset CTest runs
# it through the cross-compiling emulator (wine).
function(tessark_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${TESSARK_GTEST_MAIN} tessark_warnings)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TESSARK_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    LABELS "${T_LABELS}")
endfunction()

# tessark_glob(out PATTERN) lists this directory's files matching PATTERN
# (for instance "*.cpp"), keeping only this platform's files: x-win32.cpp on
# Windows, x-posix.cpp elsewhere, plain names on both.
function(tessark_glob out pattern)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "-posix(_test)?\\.cpp$")
  else()
    list(FILTER files EXCLUDE REGEX "-win32(_test)?\\.cpp$")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# tessark_library(target LIBS ... [EXCLUDE regex]) builds the directory's
# sources, all but the tests and those matching EXCLUDE, into a static library.
function(tessark_library target)
  cmake_parse_arguments(L "" "EXCLUDE" "LIBS" ${ARGN})
  tessark_glob(sources "*.cpp")
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_LIBS} PRIVATE tessark_warnings)
endfunction()

# tessark_directory_tests(name LIBS ... [EXCLUDE regex]) makes one test
# program of the directory's x_test.cpp files, but those matching EXCLUDE.
function(tessark_directory_tests name)
  cmake_parse_arguments(D "" "EXCLUDE" "LIBS;LABELS" ${ARGN})
  tessark_glob(tests "*_test.cpp")
  if(D_EXCLUDE)
    list(FILTER tests EXCLUDE REGEX "${D_EXCLUDE}")
  endif()
  if(tests)
    tessark_add_test(${name} SOURCES ${tests} LIBS ${D_LIBS} LABELS ${D_LABELS})
  endif()
endfunction()
