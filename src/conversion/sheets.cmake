# Spreadsheet source and its readers: column A of the active sheet of .xls
# (OLE2 via libgsf), .xlsx/.xlsm/.xltx/.xltm (libzip, ISA-L inflate, expat),
# .xlsb and .ods/.ots/.fods.
add_library(tabulon_sheets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/spreadsheet_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/biff_crypt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/biff_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/cell_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/column_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/date_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/ods_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/ole2_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/text_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/xlsb_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/xml_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/xml_scanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/xml_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/zip_package.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readers/zip_workbook.cpp
)
target_link_libraries(tabulon_sheets
  PUBLIC tabulon_common
  PRIVATE PkgConfig::GSF PkgConfig::LIBZIP PkgConfig::EXPAT PkgConfig::NETTLE
          PkgConfig::ISAL)
