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

# suggerimento_test_environment(): gives every test of the current folder
# the facts fixed at build time (the top-level CMakeLists.txt), each in the
# environment variable of its own name, so that a test script takes them
# from there; the C++ tests take them from buildfacts.h. Every folder that
# adds tests calls it last, as set_tests_properties(ENVIRONMENT) would
# replace what came before.
#
# In the sanitizer build every test runs checked, with the same options
# whatever folder added it. A report ends the program with status 86,
# which no test expects, so that it is never mistaken for the program's own
# status 1; halting keeps the first report in view.
function(suggerimento_test_environment)
    get_property(tests DIRECTORY PROPERTY TESTS)
    if(NOT tests)
        return()
    endif()
    set(env "")
    foreach(fact IN LISTS build_facts)
        list(APPEND env "${fact}=${${fact}}")
    endforeach()
    if(SUGGERIMENTO_TEST_FONTDIR)
        list(APPEND env "QT_QPA_FONTDIR=Z:${SUGGERIMENTO_TEST_FONTDIR}")
    endif()
    if(SUGGERIMENTO_SANITIZE)
        list(APPEND env
            "ASAN_OPTIONS=exitcode=86:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
            "UBSAN_OPTIONS=exitcode=86:print_stacktrace=1:halt_on_error=1"
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
    endif()
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${env})
endfunction()

# Every test runs in a sandbox of its own (tests/sandbox.sh): a fresh folder
# under SUGGERIMENTO_TEST_SANDBOXES holds its home, XDG folders and
# temporary folder, and a test that writes the real user's settings, or
# beside its executable, fails. A check before the suite and one after it
# watch the same places and the build folder for the whole run.
set(SUGGERIMENTO_TEST_SANDBOXES "${PROJECT_BINARY_DIR}/sandbox" CACHE PATH
    "The folder of the tests' sandboxes, one per test, wiped before each run")
# The names under which the suite's programs store settings: the program's
# own, and those of the copies the end-to-end tests make under other names.
set(suggerimento_settings_names "${SUGGERIMENTO_PROGRAM}*" "consiglio*" ".consiglio*" "caff*")

# suggerimento_add_test(NAME NAME [SKIP_RETURN_CODE STATUS] COMMAND COMMAND [ARGUMENT...])
# add_test for the suite, in the sandbox. A COMMAND that is a target is an
# executable whose copy the sandbox runs, so that what it puts beside itself
# stays in the sandbox; any other is a script, run where it is. A test that
# ends with STATUS was skipped, and its sandbox goes as a passing one's.
function(suggerimento_add_test)
    cmake_parse_arguments(ARG "" "NAME;SKIP_RETURN_CODE" "COMMAND" ${ARGN})
    list(POP_FRONT ARG_COMMAND command)
    # A program stores its settings under its executable's name.
    set(names "")
    # add_test puts the emulator of a cross-build (Wine) before a target
    # named as such, not before its file.
    set(target_or_script ${command})
    if(TARGET ${command})
        list(APPEND names ${command})
        set_property(GLOBAL APPEND PROPERTY SUGGERIMENTO_TEST_EXECUTABLES $<TARGET_FILE:${command}>)
        set(kind program)
        set(command $<TARGET_FILE:${command}>)
    else()
        set(kind script)
    endif()
    set_property(GLOBAL APPEND PROPERTY SUGGERIMENTO_SANDBOXED_TESTS ${ARG_NAME})
    set_property(GLOBAL APPEND PROPERTY SUGGERIMENTO_TEST_SETTINGS_NAMES ${names})
    set(skip "")
    if(DEFINED ARG_SKIP_RETURN_CODE)
        set(skip --skip ${ARG_SKIP_RETURN_CODE})
    endif()
    if(NOT UNIX)
        add_test(NAME ${ARG_NAME} COMMAND ${target_or_script} ${ARG_COMMAND})
        # The check after the suite of a build under Wine (below).
        set_tests_properties(${ARG_NAME} PROPERTIES FIXTURES_REQUIRED suggerimento_registry)
    else()
        list(APPEND names ${suggerimento_settings_names})
        list(JOIN names ":" names)
        add_test(NAME ${ARG_NAME}
            COMMAND ${PROJECT_SOURCE_DIR}/tests/sandbox.sh run ${skip}
                ${SUGGERIMENTO_TEST_SANDBOXES}/${ARG_NAME} ${names} ${kind} ${command} ${ARG_COMMAND})
        set_tests_properties(${ARG_NAME} PROPERTIES FIXTURES_REQUIRED suggerimento_sandbox)
    endif()
    if(DEFINED ARG_SKIP_RETURN_CODE)
        set_tests_properties(${ARG_NAME} PROPERTIES SKIP_RETURN_CODE ${ARG_SKIP_RETURN_CODE})
    endif()
endfunction()

# The tests of DIRECTORY and of the folders below it.
function(suggerimento_tests_below directory result)
    get_property(tests DIRECTORY ${directory} PROPERTY TESTS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        suggerimento_tests_below(${subdirectory} below)
        list(APPEND tests ${below})
    endforeach()
    set(${result} ${tests} PARENT_SCOPE)
endfunction()

# After the last test is added: every test of the build went through
# suggerimento_add_test, and the checks before and after the suite.
function(suggerimento_add_sandbox_checks)
    get_property(sandboxed GLOBAL PROPERTY SUGGERIMENTO_SANDBOXED_TESTS)
    suggerimento_tests_below(${PROJECT_SOURCE_DIR} all_tests)
    foreach(test IN LISTS all_tests)
        if(NOT test IN_LIST sandboxed)
            message(FATAL_ERROR "The test ${test} is added without a sandbox: add it with "
                "suggerimento_add_test (tests/testtools.cmake).")
        endif()
    endforeach()
    if(WIN32 AND CMAKE_CROSSCOMPILING AND SUGGERIMENTO_WINE AND sandboxed)
        # Under Wine the registry is the store: after the suite it holds
        # nothing of a test's.
        add_test(NAME registry_check COMMAND ${PROJECT_SOURCE_DIR}/tests/registrycheck.sh
            ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${SUGGERIMENTO_WINEPREFIX})
        set_tests_properties(registry_check PROPERTIES FIXTURES_CLEANUP suggerimento_registry)
    endif()
    if(NOT UNIX OR NOT sandboxed)
        return()
    endif()
    get_property(names GLOBAL PROPERTY SUGGERIMENTO_TEST_SETTINGS_NAMES)
    list(APPEND names ${suggerimento_settings_names})
    list(REMOVE_DUPLICATES names)
    list(JOIN names ":" names)
    get_property(executables GLOBAL PROPERTY SUGGERIMENTO_TEST_EXECUTABLES)
    list(REMOVE_DUPLICATES executables)
    set(script ${PROJECT_SOURCE_DIR}/tests/sandbox.sh)
    add_test(NAME sandbox_setup COMMAND ${script} setup
        ${SUGGERIMENTO_TEST_SANDBOXES} ${PROJECT_BINARY_DIR} ${names} ${executables})
    add_test(NAME sandbox_check COMMAND ${script} check
        ${SUGGERIMENTO_TEST_SANDBOXES} ${PROJECT_BINARY_DIR} ${names})
    set_tests_properties(sandbox_setup PROPERTIES FIXTURES_SETUP suggerimento_sandbox)
    set_tests_properties(sandbox_check PROPERTIES FIXTURES_CLEANUP suggerimento_sandbox)
endfunction()
