# SPDX-License-Identifier: MIT
# Tests that need tools beyond what the build needs come in groups, each
# with an option of three values:
#   AUTO (the default) adds the group's tests where all their tools are
#        found and leaves them out where not, so that a build on a machine
#        with only the build's packages configures; the configuration then
#        says once, at its end, what it left out and which Debian packages
#        bring it back;
#   ON   insists: a missing tool stops the configuration, naming it, so that
#        a run that asks for every test (./build.sh test, and so CI) can
#        never quietly run fewer;
#   OFF  leaves the group out.

# suggerimento_test_tools(RESULT OPTION NAME DOC TEXT WHAT TEXT
#                         TESTS NAME... TOOLS PROGRAM=DEBIAN-PACKAGE...)
# Sets RESULT to whether the group's TESTS are to be added. WHAT names the
# group in messages ("the end-to-end tests"); each tool is found into
# <PROGRAM>_EXECUTABLE (upper case, - as _).
function(suggerimento_test_tools result)
    cmake_parse_arguments(ARG "" "OPTION;DOC;WHAT" "TESTS;TOOLS" ${ARGN})
    set(doc "${ARG_DOC}: AUTO (where their tools are found), ON or OFF")
    # A build folder of an earlier version holds the option as a switch that
    # was on by default: on is now AUTO, off stays off.
    get_property(type CACHE ${ARG_OPTION} PROPERTY TYPE)
    if(type STREQUAL "BOOL")
        if(${ARG_OPTION})
            set(${ARG_OPTION} AUTO CACHE STRING "${doc}" FORCE)
        else()
            set(${ARG_OPTION} OFF CACHE STRING "${doc}" FORCE)
        endif()
    endif()
    set(${ARG_OPTION} AUTO CACHE STRING "${doc}")
    set_property(CACHE ${ARG_OPTION} PROPERTY STRINGS AUTO ON OFF)
    string(TOUPPER "${${ARG_OPTION}}" choice)

    set(tools "")
    set(packages "")
    set(missing "")
    set(missing_packages "")
    foreach(entry IN LISTS ARG_TOOLS)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 tool)
        list(GET pair 1 package)
        string(MAKE_C_IDENTIFIER "${tool}" variable)
        string(TOUPPER "${variable}_EXECUTABLE" variable)
        find_program(${variable} ${tool})
        list(APPEND tools "${tool}")
        list(APPEND packages "${package}")
        if(NOT ${variable})
            list(APPEND missing "${tool}")
            list(APPEND missing_packages "${package}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES packages)
    list(REMOVE_DUPLICATES missing_packages)
    # Every tool that a test of the suite needs, for the test that
    # configures without them.
    set_property(GLOBAL APPEND PROPERTY SUGGERIMENTO_TEST_TOOLS ${ARG_TOOLS})

    if(choice STREQUAL "AUTO")
        if(missing)
            list(JOIN ARG_TESTS ", " tests)
            list(JOIN missing ", " names)
            set_property(GLOBAL APPEND PROPERTY SUGGERIMENTO_LEFT_OUT
                "${ARG_WHAT} (${tests}: no ${names})")
            set_property(GLOBAL APPEND PROPERTY SUGGERIMENTO_LEFT_OUT_PACKAGES ${missing_packages})
            set(${result} FALSE PARENT_SCOPE)
        else()
            set(${result} TRUE PARENT_SCOPE)
        endif()
    elseif(${ARG_OPTION})
        if(missing)
            list(JOIN tools ", " names)
            list(JOIN packages " " debian)
            list(JOIN missing ", " absent)
            string(SUBSTRING "${ARG_WHAT}" 0 1 first)
            string(TOUPPER "${first}" first)
            string(SUBSTRING "${ARG_WHAT}" 1 -1 rest)
            message(FATAL_ERROR "${first}${rest} need ${names} (Debian: ${debian}), and ${absent} "
                "cannot be found. Install them, or configure with -D${ARG_OPTION}=AUTO, which "
                "leaves these tests out where their tools are missing, or OFF.")
        endif()
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Says, in one line, which groups of tests were left out for want of their
# tools, and which Debian packages bring them back.
function(suggerimento_report_left_out_tests)
    get_property(groups GLOBAL PROPERTY SUGGERIMENTO_LEFT_OUT)
    get_property(packages GLOBAL PROPERTY SUGGERIMENTO_LEFT_OUT_PACKAGES)
    if(NOT groups)
        return()
    endif()
    list(REMOVE_DUPLICATES packages)
    list(JOIN groups " and " groups)
    list(JOIN packages ", " packages)
    message(STATUS "Tests left out for want of their tools: ${groups}. "
        "The Debian packages ${packages} bring them back.")
endfunction()

# suggerimento_test_facts(): gives every test of the current folder the
# facts fixed at build time (the top-level CMakeLists.txt), each in the
# environment variable of its own name, so that a test script takes them
# from there; the C++ tests take them from buildfacts.h.
function(suggerimento_test_facts)
    get_property(tests DIRECTORY PROPERTY TESTS)
    if(NOT tests)
        return()
    endif()
    set(env "")
    foreach(fact IN LISTS build_facts)
        list(APPEND env "${fact}=${${fact}}")
    endforeach()
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${env})
endfunction()
