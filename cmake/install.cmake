# The installed layout and the Debian package:
#   PREFIX/bin/kestro-theme
#   PREFIX/share/<identifier>/resources/nimbrel-skin   the resource directory (see src/app/paths.h)
#   PREFIX/share/applications/<identifier>.desktop     the handler of theme links
#   PREFIX/share/icons/hicolor/SIZE/apps/<identifier>.png
#   PREFIX/share/metainfo/<identifier>.metainfo.xml
#   PREFIX/share/man/man1/kestro-theme.1.gz
#   PREFIX/share/doc/<package name>/{copyright,changelog.gz}   as Debian asks of every package
file(READ ${CMAKE_SOURCE_DIR}/config/shell.json kt_shell_json)
string(JSON KT_PRODUCT_NAME GET "${kt_shell_json}" productName)
string(JSON KT_PACKAGE_NAME GET "${kt_shell_json}" package name)
string(JSON KT_PACKAGE_DESCRIPTION GET "${kt_shell_json}" package description)
string(JSON KT_PACKAGE_AUTHOR GET "${kt_shell_json}" package author)
# The package's extended description, also the metainfo's and the manual page's.
file(READ ${CMAKE_SOURCE_DIR}/config/description.txt KT_PACKAGE_LONG_DESCRIPTION)
string(STRIP "${KT_PACKAGE_LONG_DESCRIPTION}" KT_PACKAGE_LONG_DESCRIPTION)

install(TARGETS kestro-theme RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/nimbrel-skin/
        DESTINATION share/${KT_APP_IDENTIFIER}/resources/nimbrel-skin USE_SOURCE_PERMISSIONS)

foreach(icon IN ITEMS "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/config/icons/${file}
          DESTINATION share/icons/hicolor/${size}/apps RENAME ${KT_APP_IDENTIFIER}.png)
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/config/kestro-theme.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/install/${KT_APP_IDENTIFIER}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${KT_APP_IDENTIFIER}.metainfo.xml DESTINATION share/metainfo)

configure_file(${CMAKE_SOURCE_DIR}/config/kestro-theme.1.in ${CMAKE_BINARY_DIR}/install/kestro-theme.1 @ONLY)
set(kt_doc share/doc/${KT_PACKAGE_NAME})
install(FILES ${CMAKE_SOURCE_DIR}/config/debian/copyright DESTINATION ${kt_doc})
# Compressed as Debian compresses them (-9, and -n for the same bytes on every build).
foreach(doc IN ITEMS "${CMAKE_BINARY_DIR}/install/kestro-theme.1;share/man/man1"
                     "${CMAKE_SOURCE_DIR}/config/debian/changelog;${kt_doc}")
  list(GET doc 0 file)
  list(GET doc 1 destination)
  cmake_path(GET file FILENAME name)
  install(CODE "
    execute_process(COMMAND gzip -9n INPUT_FILE [==[${file}]==]
                    OUTPUT_FILE [==[${CMAKE_BINARY_DIR}/install/${name}.gz]==] COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\" TYPE FILE
         FILES [==[${CMAKE_BINARY_DIR}/install/${name}.gz]==])
  ")
endforeach()

# The desktop entry names the executable by its absolute path, so it is written when the prefix
# is known: at install time.
install(CODE "
  set(kt_desktop_template [==[${CMAKE_SOURCE_DIR}/config/kestro-theme.desktop.in]==])
  set(kt_desktop_entry [==[${CMAKE_BINARY_DIR}/install/${KT_APP_IDENTIFIER}.desktop]==])
  set(kt_identifier [==[${KT_APP_IDENTIFIER}]==])
  include([==[${CMAKE_SOURCE_DIR}/cmake/desktop_entry.cmake]==])
  kt_write_desktop_entry(\"\${kt_desktop_template}\" \"\${kt_desktop_entry}\"
                         \"\${CMAKE_INSTALL_PREFIX}/bin/kestro-theme\" \"\${kt_identifier}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE
       FILES \"\${kt_desktop_entry}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KT_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${KT_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/config/description.txt)
set(CPACK_PACKAGE_VENDOR ${KT_PACKAGE_AUTHOR})
set(CPACK_PACKAGE_CONTACT "${KT_PACKAGE_AUTHOR} <developers@kestrotheme.site>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface is Chinese: without a font that has its characters every text is boxes. Added to
# the libraries that dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei | fonts-arphic-uming | fonts-arphic-ukai")
# Theme links reach the application through the desktop database and the desktop's URL handler.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, xdg-utils")
include(CPack)
