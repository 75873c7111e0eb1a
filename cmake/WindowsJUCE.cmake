# Settings the framework needs for the Windows cross-build (the module tree itself comes from
# cmake/JUCEModules.cmake, like the Linux build's).
#
# Debian strips JUCE's bundled libpng/libjpeg sources and has no MinGW builds of them, so this
# build replaces juce_graphics' PNG and JPEG loaders with the small files in cmake/juce-windows,
# which load nothing (the plug-in draws no bitmap images).
set(TOVEL_JUCE_REPLACEMENTS_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-windows")

# The version resource is compiled with the toolchain's windres.
enable_language(RC)
# JUCE's large units exceed the default COFF section limit.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wa,-mbig-obj>)
