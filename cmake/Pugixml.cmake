# pugixml, the XML parser that reads every byte the plug-in takes from outside (preset files, the
# host's saved state, the settings files). Linux: Debian's libpugixml-dev. The Windows cross-build
# compiles the same release from Debian's source package, which tools/setup-deps.sh unpacks
# (--pugixml-source) into the folder given as TOVEL_PUGIXML_SOURCE (default: the build folder's
# pugixml-source).
#
# Either way the library is linked into the module statically and its symbols stay inside it:
# a host that loads another pugixml must not get ours, nor we its.

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(TOVEL_PUGIXML_SOURCE "${CMAKE_BINARY_DIR}/pugixml-source" CACHE PATH
        "Unpacked Debian source package of pugixml (tools/setup-deps.sh --pugixml-source DIR)")
    if(NOT EXISTS "${TOVEL_PUGIXML_SOURCE}/src/pugixml.cpp")
        message(FATAL_ERROR "No pugixml source in ${TOVEL_PUGIXML_SOURCE}: run tools/setup-deps.sh --pugixml-source ${TOVEL_PUGIXML_SOURCE}")
    endif()
    add_library(tovel_pugixml STATIC "${TOVEL_PUGIXML_SOURCE}/src/pugixml.cpp")
    target_include_directories(tovel_pugixml SYSTEM PUBLIC "${TOVEL_PUGIXML_SOURCE}/src")
    # The library's own code: its warnings are not ours.
    target_compile_options(tovel_pugixml PRIVATE -w)
    set_target_properties(tovel_pugixml PROPERTIES POSITION_INDEPENDENT_CODE ON)
else()
    find_package(pugixml 1.13 CONFIG REQUIRED)
    add_library(tovel_pugixml INTERFACE)
    target_link_libraries(tovel_pugixml INTERFACE pugixml::static)
endif()
