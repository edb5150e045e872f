# The conversion run: Start to finished table, Cancel and the clean-up
# (target tabulon_run), shared by the window and the batch command.
if(TARGET tabulon_sheets AND TARGET tabulon_document)
  add_library(tabulon_run STATIC conversion_run.cpp)
  target_link_libraries(tabulon_run PUBLIC
    tabulon_sheets tabulon_document tabulon_dialogs tabulon_geometry tabulon_common Qt6::Core)
endif()
