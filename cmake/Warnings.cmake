# Warnings: the project's own are shown, and with TOVEL_WERROR (CI) they are errors; the
# framework's are not shown at all, so that a warning in the build log is always one of ours.
# The framework's headers count as system headers wherever our code includes them, and its
# module sources, compiled into our targets, are compiled without warnings.

option(TOVEL_WERROR "Make warnings in the project's own code errors" OFF)
if(TOVEL_WERROR)
    add_compile_options(-Werror)
endif()

# Clang leaves sized deallocation off by default, where GCC has it on: with it, both compilers
# call the same operator delete, and <new> declares the sized forms that the allocation tests
# replace.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>)
endif()

# Called at the end of the top-level CMakeLists.txt, once every target exists.
function(tovel_quiet_framework)
    file(GLOB modules LIST_DIRECTORIES true RELATIVE "${JUCE_MODULES_DIR}" "${JUCE_MODULES_DIR}/juce_*")
    foreach(module IN LISTS modules)
        if(TARGET ${module})
            set_property(TARGET ${module} PROPERTY SYSTEM ON)
        endif()
    endforeach()

    # Source file properties belong to a directory: set them in every directory of the project.
    set(directories "${PROJECT_SOURCE_DIR}")
    set(pending "${PROJECT_SOURCE_DIR}")
    while(pending)
        list(POP_FRONT pending directory)
        get_property(children DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${children})
        list(APPEND pending ${children})
    endwhile()

    file(GLOB module_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.c")
    set_property(SOURCE ${module_sources} DIRECTORY ${directories} APPEND PROPERTY COMPILE_OPTIONS -w)
endfunction()
