# The Windows zip: both programs at its top, with a README for Windows, the licence and the third-party
# notices with the LGPL's text, as the build machine's Debian keeps it.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt THIRD-PARTY-NOTICES.txt DESTINATION .)
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION . RENAME LGPL-3.0.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zorvik-configurator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zorvik-configurator-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
