# SPDX-License-Identifier: MIT
# The cross-build for Windows (cmake/mingw-w64.cmake): its programs run
# under Wine, at build time and in the tests, and a folder that a Windows
# user unpacks and runs, with the Qt and compiler DLLs beside the
# executables, is made as a zip (target windows_zip).

# The folders of the DLLs that the build's programs need: Qt's, and the
# compiler's runtime.
set(windows_runtime_dlls libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
set(windows_runtime_files "")
set(windows_dll_folders "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
foreach(dll IN LISTS windows_runtime_dlls)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${file}" OR NOT EXISTS "${file}")
        message(FATAL_ERROR "The compiler knows no ${dll}, which its programs need")
    endif()
    list(APPEND windows_runtime_files "${file}")
    get_filename_component(folder "${file}" DIRECTORY)
    list(APPEND windows_dll_folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES windows_dll_folders)
list(JOIN windows_dll_folders ":" windows_dll_path)

set(SUGGERIMENTO_WINEPREFIX "${PROJECT_BINARY_DIR}/wineprefix" CACHE PATH
    "The Wine prefix in which the build's programs and tests run")
find_program(SUGGERIMENTO_WINE wine)
if(SUGGERIMENTO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/wine-run.sh"
        "${SUGGERIMENTO_WINEPREFIX}" "${windows_dll_path}")
endif()

# The offscreen platform on Windows takes its fonts from one folder, which
# the tests' QT_QPA_FONTDIR names (tests/testtools.cmake): DejaVu Sans alone,
# the family the tests lay out with on Linux, so that no other face of
# DejaVu's folder (the mathematical one comes first) stands in for the
# default font.
file(GLOB test_fonts /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans-*.ttf)
if(test_fonts)
    set(SUGGERIMENTO_TEST_FONTDIR "${PROJECT_BINARY_DIR}/testfonts")
    file(COPY ${test_fonts} DESTINATION "${SUGGERIMENTO_TEST_FONTDIR}")
endif()

# The folder a user unpacks: the two executables, the sample tips, the Qt
# libraries and the plugins they load (the platform, and the style that
# draws the controls as Windows does), and the compiler's runtime.
function(suggerimento_windows_zip)
    set(name "${SUGGERIMENTO_PROGRAM}-${PROJECT_VERSION}-windows")
    set(folder "${PROJECT_BINARY_DIR}/windows/${name}")
    set(qt "${QT6_INSTALL_PREFIX}")
    set(dlls "")
    foreach(module Core Gui Widgets)
        list(APPEND dlls "${qt}/${QT6_INSTALL_BINS}/Qt6${module}.dll")
    endforeach()
    set(plugins "${qt}/${QT6_INSTALL_PLUGINS}")
    set(zip "${PROJECT_BINARY_DIR}/${name}.zip")
    add_custom_command(OUTPUT "${zip}"
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${folder}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}/platforms" "${folder}/styles"
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:suggerimento>
            $<TARGET_FILE:suggerimento-avvio> ${dlls} ${windows_runtime_files} "${folder}"
        COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/resources/verza.clv"
            "${folder}/${SUGGERIMENTO_TIPS_FILE}"
        COMMAND ${CMAKE_COMMAND} -E copy "${plugins}/platforms/qwindows.dll" "${folder}/platforms"
        COMMAND ${CMAKE_COMMAND} -E copy "${plugins}/styles/qwindowsvistastyle.dll"
            "${folder}/styles"
        COMMAND ${CMAKE_STRIP} --strip-unneeded "${folder}/$<TARGET_FILE_NAME:suggerimento>"
            "${folder}/$<TARGET_FILE_NAME:suggerimento-avvio>"
        COMMAND ${CMAKE_COMMAND} -E chdir "${PROJECT_BINARY_DIR}/windows"
            ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip "${name}"
        DEPENDS suggerimento suggerimento-avvio "${PROJECT_SOURCE_DIR}/resources/verza.clv"
        COMMENT "The folder for Windows, as ${name}.zip"
        VERBATIM)
    add_custom_target(windows_zip ALL DEPENDS "${zip}")
    set(SUGGERIMENTO_WINDOWS_ZIP "${zip}" PARENT_SCOPE)
endfunction()
