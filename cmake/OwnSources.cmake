# Our own code compiles with warnings as errors; JUCE's module code, compiled into the same
# targets, keeps JUCE's own settings.
set(KESTOVAN_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-align -Wnull-dereference -Wdouble-promotion -Werror)

# Floating-point results must not depend on the CPU: no multiply-add contraction into FMA, whatever
# the target offers.
set(KESTOVAN_FLOAT_FLAGS -ffp-contract=off)

# Adds sources (relative to the calling folder) to a target and gives them the warning and float flags.
function(kestovan_target_sources target)
    set(files ${ARGN})
    list(TRANSFORM files PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    target_sources(${target} PRIVATE ${files})
    set_source_files_properties(${files} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${KESTOVAN_WARNING_FLAGS};${KESTOVAN_FLOAT_FLAGS}")
endfunction()
