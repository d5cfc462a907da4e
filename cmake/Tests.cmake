# GoogleTest with CTest; every test is discovered from the test binaries.
option(KESTOVAN_BUILD_TESTS "Build the tests" ON)
if(KESTOVAN_BUILD_TESTS)
    enable_testing()
    find_package(GTest REQUIRED)
    include(GoogleTest)
    add_subdirectory(tests)
endif()
