# CI's sanitizer and fuzzing builds (.ci/run, cmake -C): debug information
# of line tables only, which is what a sanitizer's report and a crash's
# backtrace need to name their lines. Full information of every variable
# makes a window file take about 40 % longer to compile.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")
set(CMAKE_C_FLAGS_DEBUG "-g1" CACHE STRING "")
set(CMAKE_CXX_FLAGS_DEBUG "-g1" CACHE STRING "")
