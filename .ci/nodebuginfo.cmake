# CI's main build (.ci/run, cmake -C), whose programs the tests, the
# end-to-end checks and the package run: no debug information. None of them
# reads it (a failed test names its line itself, the package is stripped),
# and the sanitizer builds, whose reports need lines, take debuginfo.cmake.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g0 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g0 -DNDEBUG" CACHE STRING "")
