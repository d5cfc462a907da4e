# Sanitizer builds, each in a build folder of its own so the normal build stays incremental:
#   -DKESTOVAN_SANITIZERS=address,undefined   or   -DKESTOVAN_SANITIZERS=thread
# Everything is instrumented, JUCE's module code included, so reports see every access.
set(KESTOVAN_SANITIZERS "" CACHE STRING "Comma-separated sanitizers to build everything with (clang)")
option(KESTOVAN_BUILD_FUZZERS "Build the libFuzzer targets (clang, with -DKESTOVAN_SANITIZERS=address,undefined)" OFF)

if(KESTOVAN_SANITIZERS OR KESTOVAN_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "Sanitizer and fuzzer builds need clang: configure with CC=clang CXX=clang++")
    endif()
endif()

if(KESTOVAN_SANITIZERS)
    # Any report ends the program, so a test or a fuzz run cannot pass over one (ThreadSanitizer also
    # needs halt_on_error=1 in TSAN_OPTIONS, which scripts/test-sanitizers sets).
    add_compile_options(-fsanitize=${KESTOVAN_SANITIZERS} -fno-sanitize-recover=all
                        -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/cmake/SanitizerIgnorelist.txt
                        -fno-omit-frame-pointer -gline-tables-only)
    add_link_options(-fsanitize=${KESTOVAN_SANITIZERS})
    # A sanitized plug-in takes the runtime from the executable that loads it. Plug-in modules link with
    # this rule, where the flag follows JUCE's --no-undefined and allows the runtime's symbols.
    string(APPEND CMAKE_SHARED_LIBRARY_CREATE_CXX_FLAGS " -Wl,-z,undefs")

    # JUCE loads the X libraries at run time and unloads them at shutdown while their globals still
    # hold memory, which the leak check would then report from an unknown module. Linked in, they stay
    # loaded until the process ends and that memory stays reachable.
    if(KESTOVAN_SANITIZERS MATCHES "address" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        add_link_options("LINKER:--push-state,--no-as-needed" -lX11 -lXext -lXcursor -lXinerama -lXrandr
                         "LINKER:--pop-state")
    endif()
endif()

if(KESTOVAN_BUILD_FUZZERS)
    # Coverage for libFuzzer in every object; only the fuzz targets link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
