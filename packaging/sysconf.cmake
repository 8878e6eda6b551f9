# SPDX-License-Identifier: MIT
# What goes under the system configuration folder: the tips file, which an
# administrator may rewrite, and the autostart entry that shows the tips at
# login. Both depend on the prefix, which a package's build learns only when
# it installs (cpack installs with /usr, for one); so the folder is worked
# out, and the entry written, at install time.

# suggerimento_sysconfdir(PREFIX DIR OUT): the absolute configuration folder
# for the install prefix PREFIX, where DIR is CMAKE_INSTALL_SYSCONFDIR, as
# GNUInstallDirs has it: /etc for the prefixes / and /usr, /etc/opt/NAME
# for /opt/NAME, PREFIX/etc for any other (the install scripts give the
# prefix / as an empty one).
function(suggerimento_sysconfdir prefix dir out)
    if(IS_ABSOLUTE "${dir}")
        set(result "${dir}")
    elseif(prefix MATCHES "^(/usr)?/?$")
        set(result "/${dir}")
    elseif(prefix MATCHES "^/opt/")
        set(result "/${dir}${prefix}")
    else()
        set(result "${prefix}/${dir}")
    endif()
    get_filename_component(result "${result}" ABSOLUTE)
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# suggerimento_desktop_exec(PATH OUT): PATH as the one argument of a desktop
# entry's Exec: quoted when it holds a character outside the plain ones,
# with the escapes that desktop entries take.
function(suggerimento_desktop_exec path out)
    if(path MATCHES "[\n\r\t]")
        message(FATAL_ERROR "A line end or tab in \"${path}\" cannot stand in a desktop entry")
    endif()
    string(REPLACE "%" "%%" path "${path}")
    if(path MATCHES "^[A-Za-z0-9/._+%-]+$")
        set(${out} "${path}" PARENT_SCOPE)
        return()
    endif()
    # Inside quotes " ` $ \ take a backslash; then, as a string value, every
    # backslash is doubled once more.
    string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" path "${path}")
    string(REPLACE "\\" "\\\\" path "${path}")
    set(${out} "\"${path}\"" PARENT_SCOPE)
endfunction()

# suggerimento_install_sysconf(PROGRAMDIR SYSCONFDIR TIPS TIPS_NAME PROGRAM
#     TEMPLATE LAUNCHER AUTOSTART): at install time, with CMAKE_INSTALL_PREFIX
# and DESTDIR as the install has them. PROGRAMDIR and SYSCONFDIR are relative
# to the prefix or absolute; TIPS is the sample tips file, installed as
# TIPS_NAME in SYSCONFDIR/PROGRAM; the entry made from TEMPLATE starts
# LAUNCHER, a file in PROGRAMDIR; AUTOSTART false leaves the entry out.
function(suggerimento_install_sysconf programdir sysconfdir tips tips_name program template
         launcher autostart)
    set(prefix "${CMAKE_INSTALL_PREFIX}")
    if(NOT IS_ABSOLUTE "${programdir}")
        set(programdir "${prefix}/${programdir}")
    endif()
    get_filename_component(programdir "${programdir}" ABSOLUTE)
    suggerimento_sysconfdir("${prefix}" "${sysconfdir}" sysconf)
    set(destdir "$ENV{DESTDIR}")

    # The administrator's tips: an edited file is kept, as dpkg keeps it.
    set(conf_tips "${sysconf}/${program}/${tips_name}")
    if(EXISTS "${destdir}${conf_tips}" OR IS_SYMLINK "${destdir}${conf_tips}")
        message(STATUS "Keeping: ${destdir}${conf_tips}")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destdir}${conf_tips}")
    else()
        file(INSTALL DESTINATION "${sysconf}/${program}" TYPE FILE FILES "${tips}"
            RENAME "${tips_name}")
    endif()

    # The program reads the tips beside itself: a link there leads to them.
    # Within the prefix it is relative, so that the tree moves as a whole;
    # from /usr to /etc it is absolute, as Debian wants links between
    # top-level folders.
    string(FIND "${conf_tips}" "${prefix}/" at)
    if(at EQUAL 0 AND NOT prefix MATCHES "^/?$")
        file(RELATIVE_PATH link_target "${programdir}" "${conf_tips}")
    else()
        set(link_target "${conf_tips}")
    endif()
    set(link "${programdir}/${tips_name}")
    message(STATUS "Installing: ${destdir}${link} -> ${link_target}")
    file(MAKE_DIRECTORY "${destdir}${programdir}")
    file(REMOVE "${destdir}${link}")
    file(CREATE_LINK "${link_target}" "${destdir}${link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destdir}${link}")

    if(autostart)
        set(try_exec "${programdir}/${launcher}")
        string(REPLACE "\\" "\\\\" try_exec "${try_exec}")
        suggerimento_desktop_exec("${programdir}/${launcher}" exec)
        file(READ "${template}" content)
        set(SUGGERIMENTO_PROGRAM "${program}")
        string(CONFIGURE "${content}" content @ONLY)
        set(entry "${sysconf}/xdg/autostart/${launcher}.desktop")
        message(STATUS "Installing: ${destdir}${entry}")
        file(MAKE_DIRECTORY "${destdir}${sysconf}/xdg/autostart")
        file(WRITE "${destdir}${entry}" "${content}")
        file(CHMOD "${destdir}${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destdir}${entry}")
    endif()
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
