# JUCE for the Windows cross-build, from Debian's juce-modules-source.
#
# Debian strips JUCE's bundled libpng/libjpeg sources and has no MinGW builds of them, so the
# Windows module is compiled from a copy of the module tree made here, in the build folder: every
# module is a symbolic link to Debian's, except juce_graphics, whose PNG and JPEG loaders are
# replaced by small files that load nothing (the plug-in draws no bitmap images). GCC resolves the
# module's relative #includes against the path it was given, so the replacements are picked up.
#
# Debian's JUCEConfig.cmake names the module folder literally; the copy of that file made here
# names the copied tree instead and is otherwise unchanged.

# The version resource is compiled with the toolchain's windres.
enable_language(RC)
# JUCE's large units exceed the default COFF section limit.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wa,-mbig-obj>)

if(NOT JUCE_DIR)
    set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5)
endif()
if(NOT EXISTS "${JUCE_DIR}/JUCEConfig.cmake")
    message(FATAL_ERROR "No JUCEConfig.cmake in JUCE_DIR=${JUCE_DIR} (install juce-modules-source)")
endif()

file(READ "${JUCE_DIR}/JUCEConfig.cmake" tovel_juce_config)
if(NOT tovel_juce_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message(FATAL_ERROR "Cannot find the module folder in ${JUCE_DIR}/JUCEConfig.cmake")
endif()
set(tovel_juce_modules_source "${CMAKE_MATCH_1}")
set(tovel_juce_modules_copy "${CMAKE_BINARY_DIR}/juce-modules")

# The copy is rebuilt at every configure run, so it follows the installed JUCE.
file(REMOVE_RECURSE "${tovel_juce_modules_copy}")
file(MAKE_DIRECTORY "${tovel_juce_modules_copy}")
file(GLOB tovel_juce_module_dirs LIST_DIRECTORIES true RELATIVE "${tovel_juce_modules_source}"
    "${tovel_juce_modules_source}/*")
foreach(module IN LISTS tovel_juce_module_dirs)
    if(NOT module STREQUAL "juce_graphics")
        file(CREATE_LINK "${tovel_juce_modules_source}/${module}" "${tovel_juce_modules_copy}/${module}" SYMBOLIC)
        continue()
    endif()
    file(MAKE_DIRECTORY "${tovel_juce_modules_copy}/${module}")
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${tovel_juce_modules_source}/${module}"
        "${tovel_juce_modules_source}/${module}/*")
    foreach(entry IN LISTS entries)
        if(NOT entry STREQUAL "image_formats")
            file(CREATE_LINK "${tovel_juce_modules_source}/${module}/${entry}"
                "${tovel_juce_modules_copy}/${module}/${entry}" SYMBOLIC)
        endif()
    endforeach()
    set(formats_source "${tovel_juce_modules_source}/${module}/image_formats")
    set(formats_copy "${tovel_juce_modules_copy}/${module}/image_formats")
    file(MAKE_DIRECTORY "${formats_copy}")
    file(GLOB format_files RELATIVE "${formats_source}" "${formats_source}/*")
    foreach(format_file IN LISTS format_files)
        if(NOT format_file MATCHES "^juce_(PNG|JPEG)Loader\\.cpp$")
            file(CREATE_LINK "${formats_source}/${format_file}" "${formats_copy}/${format_file}" SYMBOLIC)
        endif()
    endforeach()
    file(WRITE "${formats_copy}/juce_PNGLoader.cpp" [=[
// Tovel's Windows build: no PNG decoder. The format is still registered, but it recognises no
// stream, decodes to an invalid image and writes nothing.
namespace juce
{
PNGImageFormat::PNGImageFormat() {}
PNGImageFormat::~PNGImageFormat() {}
String PNGImageFormat::getFormatName() { return "PNG"; }
bool PNGImageFormat::usesFileExtension (const File& f) { return f.hasFileExtension ("png"); }
bool PNGImageFormat::canUnderstand (InputStream&) { return false; }
Image PNGImageFormat::decodeImage (InputStream&) { return {}; }
bool PNGImageFormat::writeImageToStream (const Image&, OutputStream&) { return false; }
} // namespace juce
]=])
    file(WRITE "${formats_copy}/juce_JPEGLoader.cpp" [=[
// Tovel's Windows build: no JPEG decoder. The format is still registered, but it recognises no
// stream, decodes to an invalid image and writes nothing.
namespace juce
{
JPEGImageFormat::JPEGImageFormat() : quality (-1.0f) {}
JPEGImageFormat::~JPEGImageFormat() {}
void JPEGImageFormat::setQuality (float newQuality) { quality = newQuality; }
String JPEGImageFormat::getFormatName() { return "JPEG"; }
bool JPEGImageFormat::usesFileExtension (const File& f) { return f.hasFileExtension ("jpeg;jpg"); }
bool JPEGImageFormat::canUnderstand (InputStream&) { return false; }
Image JPEGImageFormat::decodeImage (InputStream&) { return {}; }
bool JPEGImageFormat::writeImageToStream (const Image&, OutputStream&) { return false; }
} // namespace juce
]=])
endforeach()

# Debian's config with the copied module tree in place of its own; its helper files are still
# read from JUCE_DIR.
string(REPLACE "${tovel_juce_modules_source}" "${tovel_juce_modules_copy}" tovel_juce_config "${tovel_juce_config}")
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${JUCE_DIR}" tovel_juce_config "${tovel_juce_config}")
file(WRITE "${CMAKE_BINARY_DIR}/juce-config/JUCEConfig.cmake" "${tovel_juce_config}")
include("${CMAKE_BINARY_DIR}/juce-config/JUCEConfig.cmake")

unset(tovel_juce_config)
