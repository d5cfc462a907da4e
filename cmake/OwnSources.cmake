# Our own code compiles with warnings as errors; JUCE's module code, compiled into the same
# targets, keeps JUCE's own settings.
set(KESTOVAN_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-align -Wnull-dereference -Wdouble-promotion -Werror)

# Adds sources (relative to the calling folder) to a target and gives them the warning flags.
function(kestovan_target_sources target)
    set(files ${ARGN})
    list(TRANSFORM files PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    target_sources(${target} PRIVATE ${files})
    set_source_files_properties(${files} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${KESTOVAN_WARNING_FLAGS}")
endfunction()
