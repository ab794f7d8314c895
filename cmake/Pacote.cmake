# The Debian package quibador-24600_<version>_amd64.deb, made by CPack's DEB generator:
#   /usr/lib/vst3 and /usr/lib/lv2      the plug-in bundles
#   /usr/bin/quibador-24600             the Standalone, with a desktop entry and an icon drawn from the face
#   /usr/share/metainfo                 its AppStream description, for software centres
#   /usr/bin/quibador-render, -snapshot the tools, with manual pages made from their --help by help2man
#   /usr/share/doc/quibador-24600       copyright (machine-readable) and changelog
# The version is the project's; the dependencies are computed from the binaries by dpkg-shlibdeps.
# `./run.sh package` builds the programs and the target quibador_pacote (the generated files, outside
# the default build: it needs help2man and rsvg-convert), then runs cpack.

set (QUIBADOR_PACOTE quibador-24600)
set (QUIBADOR_PACOTE_GERADOS "${CMAKE_BINARY_DIR}/pacote")
set (QUIBADOR_PACOTE_FONTE "${CMAKE_SOURCE_DIR}/pacote")

# The plug-in's LV2 URI, for the package check (tests/scripts/package_check.sh).
file (WRITE "${QUIBADOR_PACOTE_GERADOS}/lv2uri" "${QUIBADOR_LV2URI}")

# The changelog's latest entry must be this version: a new version needs its changelog entry.
file (STRINGS "${QUIBADOR_PACOTE_FONTE}/changelog" QUIBADOR_CHANGELOG_TOPO LIMIT_COUNT 1)
if (NOT QUIBADOR_CHANGELOG_TOPO MATCHES "^${QUIBADOR_PACOTE} \\(${PROJECT_VERSION}\\) ")
    message (FATAL_ERROR "pacote/changelog: its latest entry is not version ${PROJECT_VERSION}: ${QUIBADOR_CHANGELOG_TOPO}")
endif ()

# Generated files: manual pages, icons, the compressed changelog.
set (QUIBADOR_MANUAIS)
foreach (ferramenta IN ITEMS quibador-render quibador-snapshot)
    if (ferramenta STREQUAL "quibador-render")
        set (resumo "play the Quibador 24600 instrument offline and write a WAV file")
    else ()
        set (resumo "draw the Quibador 24600 editor without a display and write a PNG file")
    endif ()
    set (manual "${QUIBADOR_PACOTE_GERADOS}/man/${ferramenta}.1")
    add_custom_command (OUTPUT "${manual}.gz"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${QUIBADOR_PACOTE_GERADOS}/man"
        COMMAND help2man --no-info --no-discard-stderr --section 1 --name "${resumo}"
                --output "${manual}" "$<TARGET_FILE:${ferramenta}>"
        COMMAND gzip -9nf "${manual}"
        DEPENDS ${ferramenta}
        VERBATIM)
    list (APPEND QUIBADOR_MANUAIS "${manual}.gz")
endforeach ()

# The Standalone takes no options: its page is written by hand.
configure_file ("${QUIBADOR_PACOTE_FONTE}/${QUIBADOR_PACOTE}.1.in" "${QUIBADOR_PACOTE_GERADOS}/${QUIBADOR_PACOTE}.1" @ONLY)
add_custom_command (OUTPUT "${QUIBADOR_PACOTE_GERADOS}/man/${QUIBADOR_PACOTE}.1.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QUIBADOR_PACOTE_GERADOS}/man"
    COMMAND gzip -9nc "${QUIBADOR_PACOTE_GERADOS}/${QUIBADOR_PACOTE}.1" > "${QUIBADOR_PACOTE_GERADOS}/man/${QUIBADOR_PACOTE}.1.gz"
    DEPENDS "${QUIBADOR_PACOTE_GERADOS}/${QUIBADOR_PACOTE}.1")
list (APPEND QUIBADOR_MANUAIS "${QUIBADOR_PACOTE_GERADOS}/man/${QUIBADOR_PACOTE}.1.gz")

add_custom_command (OUTPUT "${QUIBADOR_PACOTE_GERADOS}/icones.feito"
    COMMAND sh "${CMAKE_SOURCE_DIR}/tools/rosto/gerar-icone.sh" "${QUIBADOR_PACOTE_GERADOS}/icones"
    COMMAND ${CMAKE_COMMAND} -E touch "${QUIBADOR_PACOTE_GERADOS}/icones.feito"
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/rosto/gerar-icone.sh" "${CMAKE_SOURCE_DIR}/tools/rosto/rosto.svg")

add_custom_command (OUTPUT "${QUIBADOR_PACOTE_GERADOS}/changelog.gz"
    COMMAND gzip -9nc "${QUIBADOR_PACOTE_FONTE}/changelog" > "${QUIBADOR_PACOTE_GERADOS}/changelog.gz"
    DEPENDS "${QUIBADOR_PACOTE_FONTE}/changelog")

add_custom_target (quibador_pacote
    DEPENDS ${QUIBADOR_MANUAIS} "${QUIBADOR_PACOTE_GERADOS}/icones.feito" "${QUIBADOR_PACOTE_GERADOS}/changelog.gz")

# Install rules (prefix /usr in the package).
get_target_property (QUIBADOR_PACOTE_VST3_SO_DIR Quibador_VST3 LIBRARY_OUTPUT_DIRECTORY)
get_filename_component (QUIBADOR_PACOTE_VST3_ARQ "${QUIBADOR_PACOTE_VST3_SO_DIR}" NAME)
get_target_property (QUIBADOR_PACOTE_LV2_DIR Quibador_LV2 LIBRARY_OUTPUT_DIRECTORY)
set (QUIBADOR_PACOTE_VST3 "lib/vst3/Quibador 24600.vst3/Contents/${QUIBADOR_PACOTE_VST3_ARQ}")
set (QUIBADOR_PACOTE_LV2 "lib/lv2/Quibador 24600.lv2")

install (FILES "$<TARGET_FILE:Quibador_VST3>" DESTINATION "${QUIBADOR_PACOTE_VST3}")
install (FILES "$<TARGET_FILE:Quibador_LV2>" DESTINATION "${QUIBADOR_PACOTE_LV2}")
# the bundle's data (the Turtle files and whatever else the bundle holds) beside its shared object
install (DIRECTORY "${QUIBADOR_PACOTE_LV2_DIR}/" DESTINATION "${QUIBADOR_PACOTE_LV2}"
    PATTERN "*.so" EXCLUDE)
install (PROGRAMS "$<TARGET_FILE:Quibador_Standalone>" DESTINATION bin RENAME ${QUIBADOR_PACOTE})
install (PROGRAMS "$<TARGET_FILE:quibador-render>" "$<TARGET_FILE:quibador-snapshot>" DESTINATION bin)
install (FILES "${QUIBADOR_PACOTE_FONTE}/${QUIBADOR_PACOTE}.desktop" DESTINATION share/applications)
# what software centres list (AppStream), under its component id
install (FILES "${QUIBADOR_PACOTE_FONTE}/${QUIBADOR_PACOTE}.metainfo.xml" DESTINATION share/metainfo
    RENAME example.quibador_audio.Quibador24600.metainfo.xml)
install (DIRECTORY "${QUIBADOR_PACOTE_GERADOS}/icones/hicolor" DESTINATION share/icons)
install (FILES ${QUIBADOR_MANUAIS} DESTINATION share/man/man1)
install (FILES "${QUIBADOR_PACOTE_FONTE}/copyright" "${QUIBADOR_PACOTE_GERADOS}/changelog.gz"
    DESTINATION "share/doc/${QUIBADOR_PACOTE}")

# Stripped as Debian strips: shared objects of their unneeded symbols, programs of all.
install (CODE "
    if (CMAKE_INSTALL_DO_STRIP)
        set (raiz \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        foreach (so \"${QUIBADOR_PACOTE_VST3}/$<TARGET_FILE_NAME:Quibador_VST3>\" \"${QUIBADOR_PACOTE_LV2}/$<TARGET_FILE_NAME:Quibador_LV2>\")
            execute_process (COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded \"\${raiz}/\${so}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach ()
        foreach (programa ${QUIBADOR_PACOTE} quibador-render quibador-snapshot)
            execute_process (COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\${raiz}/bin/\${programa}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach ()
    endif ()")

set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME ${QUIBADOR_PACOTE})
set (CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_STRIP_FILES TRUE)
set (CPACK_PACKAGE_CONTACT "Quibador Audio <suporte@quibador-audio.example>")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "cybernetic music machine: synthwave backing tracks (VST3, LV2, Standalone)")
# The long description (CPack puts the summary above it and indents each line).
set (CPACK_DEBIAN_PACKAGE_DESCRIPTION "An instrument plug-in that composes and plays a whole synthwave, darkwave
or cyberpunk backing track in step with the host: three synthesized drums,
bass, arpeggio, a 16-step melody and a four-voice pad over a four-bar
chord progression, as a loop or a 32-bar song. Notes played on it are
snapped to the key and scale and can be recorded into the melody.

This package holds the VST3 and LV2 plug-ins, the Standalone program and
two command-line tools: quibador-render (an offline render to a WAV file)
and quibador-snapshot (a picture of the editor).")
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quibador-audio.example")
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_COMPRESSION_TYPE xz)
set (CPACK_THREADS 2)
set (CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set (CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include (CPack)
