# The AAX module is built only when an AAX SDK is given; it is not part of this repository.
set(TOVEL_AAX_SDK "" CACHE PATH "Path to an AAX SDK; when set, the Windows build adds the AAX module")

if(TOVEL_AAX_SDK)
    juce_set_aax_sdk_path("${TOVEL_AAX_SDK}")
    list(APPEND TOVEL_PLUGIN_FORMATS AAX)
    # JUCE would give the AAX bundle the SDK's folder icon with a post-build `attrib`, a Windows
    # command that a cross-build on Linux does not have.
    set_target_properties(juce_aax_sdk PROPERTIES INTERFACE_JUCE_AAX_DEFAULT_ICON "")
    # JUCE links the AAX library on Windows only through MSVC's #pragma comment(lib); a MinGW
    # link needs the library built with this toolchain, named here.
    set(TOVEL_AAX_LIBRARY "${TOVEL_AAX_SDK}/Libs/Release/libAAXLibrary.a" CACHE FILEPATH
        "The AAX SDK's library built for this toolchain")
endif()
