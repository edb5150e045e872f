# CommonDialog: its properties and the open-file operation over a backend.
target_sources(tabulon_dialogs PRIVATE common_dialog.cpp)

# Qt's file dialog behind FileDialogBackend (needs the widgets).
add_library(tabulon_file_dialog_qt STATIC qt_file_dialog.cpp)
target_link_libraries(tabulon_file_dialog_qt PUBLIC tabulon_dialogs Qt6::Widgets)
