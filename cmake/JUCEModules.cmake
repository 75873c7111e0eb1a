# JUCE from Debian's juce-modules-source, with the framework fixes of cmake/juce-vst3-wrapper.patch.
#
# Both builds compile the framework from a copy of the module tree made here, in the build folder
# (juce-modules): every file and folder is a symbolic link to Debian's, except the files the patch
# touches (and, when TOVEL_JUCE_REPLACEMENTS_DIR names a folder, the files it replaces: the Windows
# build's image loaders), which are real copies, and the folders that lead to them. GCC and clang
# resolve a module's relative #includes against the path they were given, so a unit reached through
# the copy picks up the copied files. The copied files are stored with LF line ends (some of
# Debian's have CRLF), so the patch is plain text.
#
# Configuring fails when the patch does not apply. The patched files are rewritten only when their
# content changes, so a configure run after an unchanged patch rebuilds nothing.
#
# Debian's JUCEConfig.cmake names the module folder literally; the copy of that file made here
# names the copied tree instead and is otherwise unchanged.

set(TOVEL_JUCE_PATCH "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-wrapper.patch")

if(NOT JUCE_DIR)
    set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5)
endif()
if(NOT EXISTS "${JUCE_DIR}/JUCEConfig.cmake")
    message(FATAL_ERROR "No JUCEConfig.cmake in JUCE_DIR=${JUCE_DIR} (install juce-modules-source)")
endif()
find_program(TOVEL_PATCH_PROGRAM patch)
if(NOT TOVEL_PATCH_PROGRAM)
    message(FATAL_ERROR "The framework is patched at configure time: install patch (tools/setup-deps.sh)")
endif()

file(READ "${JUCE_DIR}/JUCEConfig.cmake" tovel_juce_config)
if(NOT tovel_juce_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message(FATAL_ERROR "Cannot find the module folder in ${JUCE_DIR}/JUCEConfig.cmake")
endif()
set(tovel_juce_source "${CMAKE_MATCH_1}")
set(tovel_juce_copy "${CMAKE_BINARY_DIR}/juce-modules")
set(tovel_juce_stage "${CMAKE_BINARY_DIR}/juce-modules-staged")

# The real files: what the patch touches ("+++ b/<path under the module folder>") and the
# replacements.
file(STRINGS "${TOVEL_JUCE_PATCH}" tovel_patched REGEX "^\\+\\+\\+ ")
list(TRANSFORM tovel_patched REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1")
set(tovel_replaced)
if(TOVEL_JUCE_REPLACEMENTS_DIR)
    file(GLOB_RECURSE tovel_replaced RELATIVE "${TOVEL_JUCE_REPLACEMENTS_DIR}" "${TOVEL_JUCE_REPLACEMENTS_DIR}/*")
endif()
set(tovel_real_files ${tovel_patched} ${tovel_replaced})
foreach(file IN LISTS tovel_real_files)
    if(NOT EXISTS "${tovel_juce_source}/${file}" OR IS_DIRECTORY "${tovel_juce_source}/${file}")
        message(FATAL_ERROR "${file} (named by ${TOVEL_JUCE_PATCH} or in ${TOVEL_JUCE_REPLACEMENTS_DIR}) is no file of ${tovel_juce_source}")
    endif()
endforeach()
foreach(file IN LISTS tovel_replaced)
    if(file IN_LIST tovel_patched)
        message(FATAL_ERROR "${file} is both patched and replaced")
    endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TOVEL_JUCE_PATCH}")
foreach(file IN LISTS tovel_replaced)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TOVEL_JUCE_REPLACEMENTS_DIR}/${file}")
endforeach()

# The folders that lead to a real file are real folders too.
set(tovel_real_dirs "")
foreach(file IN LISTS tovel_real_files)
    get_filename_component(dir "${file}" DIRECTORY)
    while(NOT dir STREQUAL "")
        list(APPEND tovel_real_dirs "${dir}")
        get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES tovel_real_dirs)

# A copy made for another module folder or another set of real files is made again from scratch.
set(tovel_layout "${tovel_juce_source}\n${tovel_real_files}\n")
if(EXISTS "${tovel_juce_copy}/.layout")
    file(READ "${tovel_juce_copy}/.layout" tovel_old_layout)
else()
    set(tovel_old_layout "")
endif()
if(NOT tovel_old_layout STREQUAL tovel_layout)
    file(REMOVE_RECURSE "${tovel_juce_copy}")
endif()

# Links for everything else in each real folder (the top of the tree included).
foreach(dir IN ITEMS "" LISTS tovel_real_dirs)
    set(source_dir "${tovel_juce_source}")
    set(copy_dir "${tovel_juce_copy}")
    if(NOT dir STREQUAL "")
        string(APPEND source_dir "/${dir}")
        string(APPEND copy_dir "/${dir}")
    endif()
    file(MAKE_DIRECTORY "${copy_dir}")
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${source_dir}" "${source_dir}/*")
    foreach(entry IN LISTS entries)
        if(dir STREQUAL "")
            set(path "${entry}")
        else()
            set(path "${dir}/${entry}")
        endif()
        if(path IN_LIST tovel_real_dirs OR path IN_LIST tovel_real_files OR IS_SYMLINK "${copy_dir}/${entry}")
            continue()
        endif()
        file(CREATE_LINK "${source_dir}/${entry}" "${copy_dir}/${entry}" SYMBOLIC)
    endforeach()
endforeach()

# The patched and replaced files, made in a staging folder, then moved into the tree if they changed.
file(REMOVE_RECURSE "${tovel_juce_stage}")
foreach(file IN LISTS tovel_patched)
    file(READ "${tovel_juce_source}/${file}" content)
    string(REPLACE "\r\n" "\n" content "${content}")
    file(WRITE "${tovel_juce_stage}/${file}" "${content}")
endforeach()
if(tovel_patched)
    execute_process(COMMAND "${TOVEL_PATCH_PROGRAM}" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch
            --reject-file=- -i "${TOVEL_JUCE_PATCH}"
        WORKING_DIRECTORY "${tovel_juce_stage}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${TOVEL_JUCE_PATCH} does not apply to ${tovel_juce_source}:\n${output}")
    endif()
endif()
foreach(file IN LISTS tovel_replaced)
    configure_file("${TOVEL_JUCE_REPLACEMENTS_DIR}/${file}" "${tovel_juce_stage}/${file}" COPYONLY)
endforeach()
foreach(file IN LISTS tovel_real_files)
    file(COPY_FILE "${tovel_juce_stage}/${file}" "${tovel_juce_copy}/${file}" ONLY_IF_DIFFERENT)
endforeach()
file(WRITE "${tovel_juce_copy}/.layout" "${tovel_layout}")

# Debian's config with the copied module tree in place of its own; its helper files are still
# read from JUCE_DIR.
string(REPLACE "${tovel_juce_source}" "${tovel_juce_copy}" tovel_juce_config "${tovel_juce_config}")
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${JUCE_DIR}" tovel_juce_config "${tovel_juce_config}")
file(WRITE "${CMAKE_BINARY_DIR}/juce-config/JUCEConfig.cmake" "${tovel_juce_config}")
include("${CMAKE_BINARY_DIR}/juce-config/JUCEConfig.cmake")

unset(tovel_juce_config)
unset(tovel_old_layout)
