# The installed layout and the Debian package:
#   PREFIX/bin/kestro-theme
#   PREFIX/share/<identifier>/resources/nimbrel-skin   the resource directory (see src/app/paths.h)
#   PREFIX/share/applications/<identifier>.desktop     the handler of theme links
#   PREFIX/share/icons/hicolor/SIZE/apps/<identifier>.png
#   PREFIX/share/metainfo/<identifier>.metainfo.xml
file(READ ${CMAKE_SOURCE_DIR}/config/shell.json kt_shell_json)
string(JSON KT_PRODUCT_NAME GET "${kt_shell_json}" productName)
string(JSON KT_PACKAGE_NAME GET "${kt_shell_json}" package name)
string(JSON KT_PACKAGE_DESCRIPTION GET "${kt_shell_json}" package description)
string(JSON KT_PACKAGE_AUTHOR GET "${kt_shell_json}" package author)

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
set(CPACK_PACKAGE_VENDOR ${KT_PACKAGE_AUTHOR})
set(CPACK_PACKAGE_CONTACT "${KT_PACKAGE_AUTHOR} <developers@kestrotheme.site>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Theme links reach the application through the desktop database and the desktop's URL handler.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, xdg-utils")
include(CPack)
