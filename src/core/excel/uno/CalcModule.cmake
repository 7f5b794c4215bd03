# The LibreOffice Calc connection of the spreadsheet link: a module the
# program loads at run time, so that the program itself builds, starts and
# works where LibreOffice is missing. Built only where the LibreOffice SDK
# (Debian: libreoffice-dev, libreoffice-dev-common) is installed. The C++
# headers of the UNO types are generated into the build tree by cppumaker.
set(TOLVANE_LIBREOFFICE_DIR /usr/lib/libreoffice CACHE PATH
    "LibreOffice installation whose SDK the spreadsheet link is built with")
set(_lo ${TOLVANE_LIBREOFFICE_DIR})
find_program(TOLVANE_CPPUMAKER cppumaker PATHS ${_lo}/sdk/bin NO_DEFAULT_PATH)
set(_types ${_lo}/program/types.rdb ${_lo}/program/types/offapi.rdb)
if(NOT TOLVANE_CPPUMAKER OR NOT EXISTS ${_lo}/sdk/include/sal/types.h
   OR NOT EXISTS ${_lo}/program/types.rdb OR NOT EXISTS ${_lo}/program/types/offapi.rdb)
  message(STATUS "LibreOffice SDK not found in ${_lo}: the spreadsheet link will report "
                 "LibreOffice Calc missing")
  set(TOLVANE_HAVE_CALC OFF CACHE INTERNAL "")
  return()
endif()
set(TOLVANE_HAVE_CALC ON CACHE INTERNAL "")

find_package(Threads REQUIRED)
set(_gen ${CMAKE_BINARY_DIR}/unoheaders)
add_custom_command(OUTPUT ${_gen}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_gen}/com
  COMMAND ${TOLVANE_CPPUMAKER} -Gc -O${_gen} ${_types}
  COMMAND ${CMAKE_COMMAND} -E touch ${_gen}/stamp
  DEPENDS ${_types}
  COMMENT "Generating the UNO type headers with cppumaker")
add_custom_target(tolvane_unoheaders DEPENDS ${_gen}/stamp)

# The connection itself; the tests of the real office link it directly.
add_library(tolvane_calc_impl STATIC core/excel/uno/CalcSpreadsheet.cpp)
add_dependencies(tolvane_calc_impl tolvane_unoheaders)
set_target_properties(tolvane_calc_impl PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(tolvane_calc_impl SYSTEM PUBLIC ${_gen} ${_lo}/sdk/include)
# Only the interface header of the link is shared (the include root of
# excel, row calc of the layer table); nothing else of the core.
tolvane_layer_links(calc)
target_include_directories(tolvane_calc_impl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/core/excel/uno)
target_compile_definitions(tolvane_calc_impl PUBLIC UNX GCC LINUX CPPU_ENV=gcc3)
# The office's objects reach this process as proxies whose vtables
# LibreOffice's C++ bridge builds at run time, without C++ type information:
# UndefinedBehaviorSanitizer's vptr check reports every call on one, and its
# suppressions cannot name them (it suppresses vptr reports only by the
# dynamic type's name, which a proxy does not have). So the code that calls
# UNO interfaces is built without that one check (tests/sanitizers/ubsan.supp).
if(TOLVANE_SANITIZE OR TOLVANE_FUZZ)
  target_compile_options(tolvane_calc_impl PUBLIC -fno-sanitize=vptr)
endif()
target_link_libraries(tolvane_calc_impl PUBLIC tolvane_warnings
  ${_lo}/sdk/lib/libuno_cppuhelpergcc3.so ${_lo}/sdk/lib/libuno_cppu.so
  ${_lo}/sdk/lib/libuno_sal.so Threads::Threads)
target_link_options(tolvane_calc_impl PUBLIC "LINKER:-rpath,${_lo}/program")

add_library(tolvane_calc MODULE core/excel/uno/CalcModule.cpp)
target_link_libraries(tolvane_calc PRIVATE tolvane_calc_impl)
set_target_properties(tolvane_calc PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
  CXX_VISIBILITY_PRESET hidden)
# The build tree's programs find it beside them, installed ones in
# PREFIX/lib/tolvane (bin/../lib/tolvane).
install(TARGETS tolvane_calc LIBRARY DESTINATION ${TOLVANE_MODULE_DIR})
