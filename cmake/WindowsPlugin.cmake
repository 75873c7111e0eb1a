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
# GetFileVersionInfo. JUCE adds none to plug-ins, so it is written here from the plug-in's own
# settings: company, description (also the product name) and version.
get_target_property(tovel_company Tovel2 JUCE_COMPANY_NAME)
get_target_property(tovel_description Tovel2 JUCE_DESCRIPTION)
get_target_property(tovel_version Tovel2 JUCE_VERSION)
string(REPLACE "." "," tovel_version_commas "${tovel_version}")
set(tovel_rc "${CMAKE_CURRENT_BINARY_DIR}/TovelVersion.rc")
file(CONFIGURE OUTPUT "${tovel_rc}" @ONLY CONTENT [=[
#include <windows.h>

VS_VERSION_INFO VERSIONINFO
FILEVERSION @tovel_version_commas@,0
PRODUCTVERSION 0,0,0,0
FILEFLAGSMASK 0
FILEFLAGS 0
FILEOS 0
FILETYPE 0
FILESUBTYPE 0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "CompanyName", "@tovel_company@\0"
      VALUE "FileDescription", "@tovel_description@\0"
      VALUE "FileVersion", "@tovel_version@\0"
      VALUE "ProductName", "@tovel_description@\0"
      VALUE "ProductVersion", "@tovel_version@\0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1252
  END
END
]=])

foreach(module IN LISTS tovel_windows_modules)
    target_sources(${module} PRIVATE "${tovel_rc}")
    # Only system DLLs may be imported: a host machine has no MinGW runtime.
    target_link_options(${module} PRIVATE -static -static-libgcc -static-libstdc++)
endforeach()
