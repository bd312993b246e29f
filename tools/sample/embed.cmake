# Writes OUTPUT, a C++ source defining the text of each listed file as a function.
# -DOUTPUT=... -DENTRIES="function=file;function=file".
set(code "// Generated from the files beside the tool; do not edit.\n#include \"embedded.h\"\n\nnamespace sample {\n")
foreach(entry IN LISTS ENTRIES)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 function)
  list(GET pair 1 file)
  file(READ "${file}" text)
  string(APPEND code "\nstd::string_view ${function}() {\n    static const char text[] = R\"SKEMBED(${text})SKEMBED\";\n    return {text, sizeof text - 1};\n}\n")
endforeach()
string(APPEND code "\n}  // namespace sample\n")
file(WRITE "${OUTPUT}.tmp" "${code}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
