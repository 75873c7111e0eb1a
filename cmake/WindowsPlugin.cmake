# Windows-only settings of the plug-in modules: static runtime and the version resource.

set(tovel_windows_modules Tovel2_VST3)
if(TARGET Tovel2_AAX)
    list(APPEND tovel_windows_modules Tovel2_AAX)
    if(EXISTS "${TOVEL_AAX_LIBRARY}")
        target_link_libraries(Tovel2_AAX PRIVATE "${TOVEL_AAX_LIBRARY}")
    else()
        message(WARNING "TOVEL_AAX_LIBRARY (${TOVEL_AAX_LIBRARY}) not found: the AAX module will not link")
    endif()
endif()

# The version resource Windows shows in a module's properties and hosts read with
# GetFileVersionInfo: JUCE's own writer (juceaide rcfile), which JUCE 7.0.5 applies to apps only.
# From the plug-in's settings it writes company, product name as description and product, the
# version, and US English with code page 1252; every fixed field but the file version stays 0.
_juce_add_resources_rc(Tovel2 Tovel2_VST3)
get_target_property(tovel_generated Tovel2 JUCE_GENERATED_SOURCES_DIRECTORY)
get_target_property(tovel_info Tovel2 JUCE_INFO_FILE)
set(tovel_rc "${tovel_generated}/resources.rc")
# JUCE's rule has no dependency on the settings it reads: a new version must rewrite it.
add_custom_command(OUTPUT "${tovel_rc}" APPEND DEPENDS "${tovel_info}")
if(TARGET Tovel2_AAX)
    target_sources(Tovel2_AAX PRIVATE "${tovel_rc}")
endif()

foreach(module IN LISTS tovel_windows_modules)
    # Only system DLLs may be imported: a host machine has no MinGW runtime.
    target_link_options(${module} PRIVATE -static -static-libgcc -static-libstdc++)
endforeach()
