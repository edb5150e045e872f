# The batch command tabulon-convert: the conversion run behind a console
# front (lands in bin/ beside the desktop program).
if(TARGET tabulon_fields AND TARGET tabulon_run)
  add_library(tabulon_batch STATIC batch_front.cpp)
  target_link_libraries(tabulon_batch PUBLIC tabulon_run tabulon_fields tabulon_dialogs Qt6::Core)
  target_compile_definitions(tabulon_batch PRIVATE TABULON_VERSION="${CMAKE_PROJECT_VERSION}")

  add_executable(tabulon-convert batch_main.cpp)
  target_link_libraries(tabulon-convert PRIVATE tabulon_batch)
  install(TARGETS tabulon-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
