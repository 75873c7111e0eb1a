# The plug-in itself: one shared-code library (Tovel2) that the VST3 module and the tests link.

set(TOVEL_WEBSITE "https://www.marrowfen.example")

# VST3 everywhere; on Windows also AAX when an AAX SDK is given (-DTOVEL_AAX_SDK=...).
set(TOVEL_PLUGIN_FORMATS VST3)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsFormats.cmake)
endif()

# The project's name is the deliverables' name: the module files (MarrowfenTovel2.vst3, and the
# AAX bundle likewise), the description and the Windows version resource. Hosts show the plug-in
# name, under which class names, saved state and the preset root are kept; it does not change
# with the file name.
juce_add_plugin(Tovel2
    PRODUCT_NAME "${PROJECT_NAME}"
    PLUGIN_NAME "Tovel v2"
    COMPANY_NAME "Marrowfen"
    COMPANY_WEBSITE "${TOVEL_WEBSITE}"
    COMPANY_EMAIL ""
    DESCRIPTION "${PROJECT_NAME}"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE MRWF
    PLUGIN_CODE tov2
    FORMATS ${TOVEL_PLUGIN_FORMATS}
    VST3_CATEGORIES Fx Delay
    AAX_IDENTIFIER example.marrowfen.tovel2
    AAX_CATEGORY ePlugInCategory_Delay
    DISABLE_AAX_BYPASS FALSE
    DISABLE_AAX_MULTI_MONO FALSE
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB TOVEL_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/source/core/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/*.cpp)
target_sources(Tovel2 PRIVATE ${TOVEL_SOURCES})

# The embedded typeface, compiled into every module as binary data.
juce_add_binary_data(TovelBinaryData SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/Cantarell-Regular.otf)
set_target_properties(TovelBinaryData PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
target_link_libraries(Tovel2 PUBLIC TovelBinaryData)
target_include_directories(Tovel2 PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR}/source/core
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor)

target_compile_definitions(Tovel2
    PUBLIC
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_MODAL_LOOPS_PERMITTED=0)

target_link_libraries(Tovel2
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats # WAV reading and writing for the tests and tools
        juce::juce_gui_basics
        tovel_pugixml
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Everything a test or tool needs to compile against the plug-in's own headers: the JUCE module
# headers with the same configuration macros as the shared code.
add_library(tovel_headers INTERFACE)
target_include_directories(tovel_headers INTERFACE
    $<TARGET_PROPERTY:Tovel2,INCLUDE_DIRECTORIES>)
target_compile_definitions(tovel_headers INTERFACE
    $<TARGET_PROPERTY:Tovel2,COMPILE_DEFINITIONS>)
# The framework's headers are system headers here too, as for the shared code (cmake/Warnings.cmake).
target_include_directories(tovel_headers SYSTEM INTERFACE ${JUCE_MODULES_DIR})

set(TOVEL_VST3_BUNDLE "$<TARGET_GENEX_EVAL:Tovel2_VST3,$<TARGET_PROPERTY:Tovel2_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")

# What the scripts need to know of this build (install, Wine and Ardour runs), as shell
# assignments they source: the module's name and version, the bundle and the module file in it.
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/tovel-module.env" CONTENT
"TOVEL_MODULE_NAME='${PROJECT_NAME}'
TOVEL_VERSION='${PROJECT_VERSION}'
TOVEL_VST3_BUNDLE='${TOVEL_VST3_BUNDLE}'
TOVEL_VST3_MODULE='$<TARGET_FILE:Tovel2_VST3>'
")

# A module with unresolved symbols would link but fail when a host loads it.
target_link_options(Tovel2_VST3 PRIVATE -Wl,--no-undefined)
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
    target_link_options(Tovel2_VST3 PRIVATE -Wl,--exclude-libs,libpugixml.a)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsPlugin.cmake)
endif()
