# The desktop program: the number-field filter, the window logic and the
# program itself (target tabulon).

# The input filter of the number fields; plain C++, shared with the batch
# command.
add_library(tabulon_fields STATIC numeric_field.cpp)
target_link_libraries(tabulon_fields PUBLIC tabulon_common)

# The windows and the platform pieces around them; tests link this.
add_library(tabulon_window STATIC
  main_form.cpp
  help_form.cpp
  help_text.cpp
  qt_platform.cpp
)
target_link_libraries(tabulon_window PUBLIC
  tabulon_fields tabulon_settings tabulon_dialogs tabulon_common Qt6::Widgets Qt6::Gui)
target_compile_definitions(tabulon_window PRIVATE TABULON_INSTALL_DATADIR="${CMAKE_INSTALL_DATADIR}")

set(TABULON_RESOURCES ${CMAKE_SOURCE_DIR}/resources)
set(TABULON_HELP_FILE ${TABULON_RESOURCES}/Справка.txt)

if(TARGET tabulon_run)
  # The Start action over the conversion run.
  add_library(tabulon_window_run STATIC conversion_start.cpp)
  target_link_libraries(tabulon_window_run PUBLIC tabulon_window tabulon_run)

  add_executable(tabulon main.cpp)
  target_link_libraries(tabulon PRIVATE tabulon_window_run tabulon_file_dialog_qt tabulon_print_dialog_qt)
  target_compile_definitions(tabulon PRIVATE
    TABULON_MAKER_URL="${TABULON_MAKER_URL}"
    TABULON_MAKER_CAPTION="${TABULON_MAKER_CAPTION}"
    TABULON_VERSION="${CMAKE_PROJECT_VERSION}")
  qt_add_resources(tabulon "icons" PREFIX "/icons" BASE ${TABULON_RESOURCES}/icons FILES
    ${TABULON_RESOURCES}/icons/tabulon-16.png
    ${TABULON_RESOURCES}/icons/tabulon-32.png
    ${TABULON_RESOURCES}/icons/tabulon-48.png
    ${TABULON_RESOURCES}/icons/tabulon.svg)

  # In the build tree the help file lies beside the program.
  add_custom_command(TARGET tabulon POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TABULON_HELP_FILE} $<TARGET_FILE_DIR:tabulon>/Справка.txt
    VERBATIM)

  # The help file, desktop entry, icons and the rest: resources/CMakeLists.txt.
  install(TARGETS tabulon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
