# Warnings every target of ours compiles with; a warning is a build failure.
add_library(tessark_warnings INTERFACE)
target_compile_options(tessark_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Werror)
