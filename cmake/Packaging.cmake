# `cpack -G DEB` in the build folder makes tolvane_<version>_<arch>.deb from
# the install rules. Library dependencies are computed by dpkg-shlibdeps; the
# drivers, fonts and translations the program uses at run time are
# recommended, LibreOffice Calc (the spreadsheet link) suggested. The
# spreadsheet module (lib/tolvane/libtolvane_calc.so) brings the UNO runtime
# libraries it links (libuno-*) as computed dependencies, not the office.
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR "tolvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SQL execution tool with a Japanese user interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Write SQL in the editor and press F5: every statement runs on the chosen\n\
connection, each query opens a result window of its own and commands report\n\
the rows they affected. Connects to SQLite, PostgreSQL, MySQL/MariaDB, SQL\n\
Server, Access and ODBC data sources, and reads Excel workbooks, CSV folders\n\
and HTML tables. Includes the command-line front end tolvane-cli.")
set(CPACK_PACKAGE_CONTACT "tolvane developers <tolvane@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "unixodbc, libsqliteodbc, odbc-postgresql, odbc-mariadb, tdsodbc, odbc-mdbtools, fonts-ipafont-gothic, qt6-translations-l10n, tango-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc")

include(CPack)
