# GoogleTest with CTest; every test is discovered from the test binaries.
option(KESTOVAN_BUILD_TESTS "Build the tests (scripts/test turns them on)" OFF)
if(KESTOVAN_BUILD_TESTS)
    enable_testing()
    if(CMAKE_CROSSCOMPILING)
        # Debian ships GoogleTest's sources but no build for the target machine.
        set(INSTALL_GTEST OFF)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
        # The test binaries run under Wine; they list their tests when CTest runs, so that building
        # them needs no Wine.
        set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/windows/wine-run ${CMAKE_BINARY_DIR}/wine)
    else()
        find_package(GTest REQUIRED)
    endif()
    include(GoogleTest)
    add_subdirectory(tests)
endif()
