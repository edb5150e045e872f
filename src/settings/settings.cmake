# The settings file (INI entries through SimpleIni, written atomically).
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(tabulon_settings STATIC settings_file.cpp)
target_include_directories(tabulon_settings PRIVATE ${SIMPLEINI_INCLUDE_DIR})
target_link_libraries(tabulon_settings PUBLIC tabulon_common)
