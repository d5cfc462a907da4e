# Google Benchmark; run on demand, never by CTest.
option(KESTOVAN_BUILD_BENCHMARKS "Build the benchmarks (scripts/test turns them on)" OFF)
if(KESTOVAN_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
    add_subdirectory(bench)
endif()
