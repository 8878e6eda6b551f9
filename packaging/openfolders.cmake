# SPDX-License-Identifier: MIT
# Run by cpack between its install into the staging folder and the packing:
# the folders it made there took the umask of whoever packs (077 made them
# 0700, which no user but root could enter once installed), while the
# install gives each file its own mode. Every folder of a package is 0755,
# as Debian's policy asks.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(folder "${CPACK_TEMPORARY_DIRECTORY}" ${folders})
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
        file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
            GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endforeach()
