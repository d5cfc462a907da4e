# JUCE from Debian's juce-modules-source, and the settings every target that touches JUCE shares.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

# JUCE's headers are third-party code: our warnings-as-errors must not apply to them.
get_target_property(juce_module_include_dirs juce_core INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(juce_core PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${juce_module_include_dirs}")

# Debian's JUCE leaves out the bundled codec and web libraries; the instrument needs none of them.
add_library(kestovan_juce_config INTERFACE)
target_compile_definitions(kestovan_juce_config INTERFACE
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # JUCE has no DirectWrite support with mingw: text is drawn through GDI.
    $<$<PLATFORM_ID:Windows>:JUCE_USE_DIRECTWRITE=0>)

# JUCE's image loaders use the system's libpng and libjpeg: every binary that compiles juce_graphics
# links them. Debian packages neither for mingw; scripts/build-windows-image-libs builds them.
if(WIN32)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    target_link_libraries(juce_graphics INTERFACE PNG::PNG JPEG::JPEG)
else()
    target_link_libraries(juce_graphics INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# The engine library uses JUCE's core and value-tree headers but compiles none of JUCE's module code,
# so every final binary that links it compiles that code exactly once itself.
add_library(kestovan_juce_headers INTERFACE)
target_include_directories(kestovan_juce_headers SYSTEM INTERFACE ${juce_module_include_dirs})
target_compile_definitions(kestovan_juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_events=1
    JUCE_MODULE_AVAILABLE_juce_data_structures=1
    $<$<PLATFORM_ID:Linux>:LINUX=1>
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
target_link_libraries(kestovan_juce_headers INTERFACE kestovan_juce_config)

# What a binary links to get the module code behind those headers.
set(KESTOVAN_ENGINE_JUCE_MODULES juce::juce_core juce::juce_events juce::juce_data_structures)
