# The document builder, its in-memory model and the writers of the .doc file,
# of the zip-packaged .docx and .odt files and of the clipboard formats.
add_library(tabulon_document STATIC
  ${CMAKE_CURRENT_LIST_DIR}/document_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/atomic_save.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/doc_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/document_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/docx_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/fkp_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/html_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/odt_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/rtf_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/text_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document/zip_writer.cpp
)
target_link_libraries(tabulon_document PUBLIC tabulon_common Qt6::Core
  PRIVATE PkgConfig::GSF PkgConfig::LIBZIP PkgConfig::ISAL)
