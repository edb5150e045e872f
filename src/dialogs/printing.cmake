# The printer dialog (ShowPrinter), the drawing surface and text printing,
# over Qt's print support; all of it works without a display.
target_sources(tabulon_dialogs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/printer_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_printing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_printer.cpp
)
target_link_libraries(tabulon_dialogs PUBLIC Qt6::Gui Qt6::PrintSupport)

# Qt's print dialog behind PrintDialogRunner (needs the widgets).
add_library(tabulon_print_dialog_qt STATIC ${CMAKE_CURRENT_LIST_DIR}/qt_print_dialog.cpp)
target_link_libraries(tabulon_print_dialog_qt PUBLIC tabulon_dialogs Qt6::Widgets Qt6::PrintSupport)
