# Read by cpack for each kind of package: the installer gets a name that a
# Windows user reads at once; the zip keeps the plain one, which every
# unpacking tool shows alike.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "卷帙坊-${CPACK_PACKAGE_VERSION}-安装程序")
endif()
