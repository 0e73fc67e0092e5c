# The per-user install: `cmake --install build --prefix P` lays out P as the updater expects it to find
# and replace it: bin/quillmar, the resources under share/quillmar, a desktop entry per role, the window
# icon, AppStream metainfo, the licence and notices, and bundle.json at the root. The desktop entries
# name P's executable, so they are written when the install runs (P may be given only then).
set(QUILLMAR_HOMEPAGE "https://quillmar.studio/" CACHE STRING "Project home page (metainfo)")
configure_file(${CMAKE_CURRENT_LIST_DIR}/metainfo.xml.in ${CMAKE_BINARY_DIR}/${QUILLMAR_STUDIO_ID}.metainfo.xml @ONLY)

install(TARGETS quillmar RUNTIME DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/bundle.json DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/ DESTINATION share/quillmar
        PATTERN generated EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/generated/ DESTINATION share/quillmar/generated
        PATTERN ".*-stamp" EXCLUDE PATTERN ".*stamp" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION share/doc/quillmar)
install(FILES ${CMAKE_SOURCE_DIR}/Resources/generated/SoundfontCopyright.txt DESTINATION share/doc/quillmar OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/Resources/generated/artwork/AppIcon.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME ${QUILLMAR_STUDIO_ID}.png OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/Resources/generated/artwork/AppIcon.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME ${QUILLMAR_STUDIO_ID}.audio.png OPTIONAL)
install(FILES ${CMAKE_BINARY_DIR}/${QUILLMAR_STUDIO_ID}.metainfo.xml DESTINATION share/metainfo)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  if(DEFINED ENV{DESTDIR})
    set(root \"\$ENV{DESTDIR}\${prefix}\")
  else()
    set(root \"\${prefix}\")
  endif()
  file(MAKE_DIRECTORY \"\${root}/share/applications\")
  file(WRITE \"\${root}/share/applications/${QUILLMAR_STUDIO_ID}.desktop\"
\"[Desktop Entry]
Type=Application
Version=1.4
Name=Velun Studio
Name[zh_CN]=Velun 制作台
Comment=Bilingual music studio
Comment[zh_CN]=中英双语音乐制作台
Exec=\\\"\${prefix}/bin/quillmar\\\"
Icon=${QUILLMAR_STUDIO_ID}
Terminal=false
Categories=AudioVideo;Audio;
StartupWMClass=quillmar
\")
  file(WRITE \"\${root}/share/applications/${QUILLMAR_STUDIO_ID}.audio.desktop\"
\"[Desktop Entry]
Type=Application
Version=1.4
Name=Velun Audio
Name[zh_CN]=Velun 音频
Comment=The studio's audio companion
Comment[zh_CN]=制作台的音频助手
Exec=\\\"\${prefix}/bin/quillmar\\\" --audio
Icon=${QUILLMAR_STUDIO_ID}.audio
Terminal=false
Categories=AudioVideo;Audio;
\")
")
