# The Windows zip: both programs at its top, with a README for Windows, the licence and the third-party
# notices with the LGPL's text.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt THIRD-PARTY-NOTICES.txt LGPL-3.0.txt
        DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zorvik-configurator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zorvik-configurator-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
