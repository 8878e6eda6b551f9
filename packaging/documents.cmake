# SPDX-License-Identifier: MIT
#
# The package's documents in Debian's formats, made at configure time from
# the files the project keeps: the changelog from CHANGELOG.md, the
# copyright file from LICENSE. Both are read as strings, line by line, and
# never as CMake lists, so that a semicolon or a bracket in them is just text.

# suggerimento_next_line(TEXT_VAR LINE_VAR): takes the first line off the
# text in TEXT_VAR and leaves it, without its LF, in LINE_VAR.
macro(suggerimento_next_line text_var line_var)
    string(FIND "${${text_var}}" "\n" _nl)
    if(_nl EQUAL -1)
        set(${line_var} "${${text_var}}")
        set(${text_var} "")
    else()
        string(SUBSTRING "${${text_var}}" 0 ${_nl} ${line_var})
        math(EXPR _nl "${_nl} + 1")
        string(SUBSTRING "${${text_var}}" ${_nl} -1 ${text_var})
    endif()
endmacro()

# suggerimento_epoch_days(YEAR MONTH DAY OUT_VAR): the days from 1970-01-01
# to that day of the Gregorian calendar (the civil-from-days method in
# reverse, for any year from 1 on).
function(suggerimento_epoch_days year month day out_var)
    math(EXPR month "${month}") # "08" is eight, not an octal slip
    math(EXPR day "${day}")
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR shifted "${month} + 9")
    else()
        math(EXPR shifted "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era
        "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    set(${out_var} ${days} PARENT_SCOPE)
endfunction()

# suggerimento_rfc2822_date(YEAR MONTH DAY OUT_VAR): the day at midnight UTC
# as Debian's changelog writes it, "Fri, 18 Dec 2026 00:00:00 +0000". The day
# of the week is worked out, since lintian checks it.
function(suggerimento_rfc2822_date year month day out_var)
    suggerimento_epoch_days(${year} ${month} ${day} days)
    math(EXPR weekday "(${days} + 4) % 7") # 1970-01-01 was a Thursday
    math(EXPR index "${month} - 1")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekday_name)
    list(GET months ${index} month_name)
    set(${out_var} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# suggerimento_debian_changelog(MARKDOWN file OUTPUT file PACKAGE name
#     VERSION version MAINTAINER "Name <address>" RELEASE_DATE_VARIABLE var)
# Writes the Debian changelog of every release in the Markdown changelog,
# which must hold VERSION as its newest, and sets var to that release's
# date, YYYY-MM-DD. The Markdown's form is the one its preamble describes;
# anything else in a release stops the configuration, rather than reaching
# the package half-converted.
function(suggerimento_debian_changelog)
    cmake_parse_arguments(ARG "" "MARKDOWN;OUTPUT;PACKAGE;VERSION;MAINTAINER;RELEASE_DATE_VARIABLE"
        "" ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ARG_MARKDOWN}")
    file(READ "${ARG_MARKDOWN}" text)
    set(out "")
    set(releases 0)
    set(items 0)
    set(number 0)
    set(previous_day "")
    set(trailer "")
    while(NOT text STREQUAL "")
        suggerimento_next_line(text line)
        math(EXPR number "${number} + 1")
        set(where "${ARG_MARKDOWN}:${number}")
        string(REGEX REPLACE "\r$" "" line "${line}")
        if(line MATCHES "^## ([^ ]+) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
            set(version "${CMAKE_MATCH_1}")
            set(year "${CMAKE_MATCH_2}")
            set(month "${CMAKE_MATCH_3}")
            set(day "${CMAKE_MATCH_4}")
            if(releases EQUAL 0)
                if(NOT version STREQUAL ARG_VERSION)
                    message(FATAL_ERROR "${where}: the newest release is ${version}, but the "
                        "project's version is ${ARG_VERSION}; add a heading for ${ARG_VERSION}")
                endif()
                set(${ARG_RELEASE_DATE_VARIABLE} "${year}-${month}-${day}" PARENT_SCOPE)
            elseif(items EQUAL 0)
                message(FATAL_ERROR "${where}: the release above lists no change")
            endif()
            if(previous_day AND NOT "${year}${month}${day}" LESS previous_day)
                message(FATAL_ERROR "${where}: ${version} is not older than the release above")
            endif()
            set(previous_day "${year}${month}${day}")
            suggerimento_rfc2822_date(${year} ${month} ${day} date)
            string(APPEND out "${trailer}${ARG_PACKAGE} (${version}) unstable; urgency=medium\n\n")
            set(trailer "\n -- ${ARG_MAINTAINER}  ${date}\n\n")
            math(EXPR releases "${releases} + 1")
            set(items 0)
        elseif(line MATCHES "^#")
            if(releases GREATER 0)
                message(FATAL_ERROR "${where}: a heading that is not \"## VERSION - YYYY-MM-DD\"")
            endif()
        elseif(releases EQUAL 0 OR line STREQUAL "")
            # The preamble, and the blank lines between items.
        else()
            string(LENGTH "${line}" length)
            if(length GREATER 76)
                message(FATAL_ERROR "${where}: ${length} characters, more than 76")
            endif()
            if(line MATCHES "^- ([^ ].*)$")
                string(APPEND out "  * ${CMAKE_MATCH_1}\n")
                math(EXPR items "${items} + 1")
            elseif(line MATCHES "^  ([^ ].*)$" AND items GREATER 0)
                string(APPEND out "    ${CMAKE_MATCH_1}\n")
            else()
                message(FATAL_ERROR "${where}: neither an item \"- \" nor its continuation "
                    "indented by two spaces")
            endif()
        endif()
    endwhile()
    if(releases EQUAL 0)
        message(FATAL_ERROR "${ARG_MARKDOWN}: no release heading \"## VERSION - YYYY-MM-DD\"")
    elseif(items EQUAL 0)
        message(FATAL_ERROR "${ARG_MARKDOWN}: the last release lists no change")
    endif()
    string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
    # Written only when it changes, so that the build compresses it anew only then.
    file(WRITE "${ARG_OUTPUT}.new" "${out}${trailer}")
    configure_file("${ARG_OUTPUT}.new" "${ARG_OUTPUT}" COPYONLY)
endfunction()

# suggerimento_debian_copyright(LICENSE file TEMPLATE file OUTPUT file)
# Fills the template's @copyright@ with the notice of the licence file
# ("Copyright (c) YEAR HOLDER" gives "YEAR HOLDER") and @license_text@ with
# the text that follows the notice, as a Debian copyright file's field
# holds it: each line indented by a space, a blank line written " .".
function(suggerimento_debian_copyright)
    cmake_parse_arguments(ARG "" "LICENSE;TEMPLATE;OUTPUT" "" ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ARG_LICENSE}")
    file(READ "${ARG_LICENSE}" text)
    set(copyright "")
    set(license_text "")
    while(NOT text STREQUAL "")
        suggerimento_next_line(text line)
        string(REGEX REPLACE "\r$" "" line "${line}")
        if(copyright STREQUAL "")
            if(line MATCHES "^Copyright \\([cC]\\) (.+)$")
                set(copyright "${CMAKE_MATCH_1}")
            endif()
        elseif(line STREQUAL "")
            if(NOT license_text STREQUAL "")
                string(APPEND license_text " .\n")
            endif()
        else()
            string(APPEND license_text " ${line}\n")
        endif()
    endwhile()
    if(copyright STREQUAL "" OR license_text STREQUAL "")
        message(FATAL_ERROR "${ARG_LICENSE}: no \"Copyright (c) YEAR HOLDER\" line and text after it")
    endif()
    string(REGEX REPLACE "( \\.\n)+$" "" license_text "${license_text}")
    string(REGEX REPLACE "\n$" "" license_text "${license_text}")
    configure_file("${ARG_TEMPLATE}" "${ARG_OUTPUT}" @ONLY)
endfunction()
