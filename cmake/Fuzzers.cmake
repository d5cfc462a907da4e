# libFuzzer targets for everything a host or a file hands the instrument; run with ./scripts/fuzz.
if(KESTOVAN_BUILD_FUZZERS)
    add_subdirectory(tests/fuzz)
endif()
