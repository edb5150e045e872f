# The desktop program: the number-field filter, the window logic and the
# program itself (target tabulon).

# The input filter of the number fields; plain C++, shared with the batch
# command.
add_library(tabulon_fields STATIC numeric_field.cpp)
target_link_libraries(tabulon_fields PUBLIC tabulon_common)
