# Writes OUTPUT, a C++ source holding the bytes of FILES as the table
# kProgramFiles of program_files.h. FILES: entries "INSTALL/PATH=SOURCE"
# separated by "|". Run by the build (cmake -P), never by hand.
string(REPLACE "|" ";" entries "${FILES}")
set(arrays "")
set(table "")
set(index 0)
foreach(entry ${entries})
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} install_path)
  math(EXPR source_start "${split} + 1")
  string(SUBSTRING "${entry}" ${source_start} -1 source)
  file(READ "${source}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  if(size EQUAL 0)
    set(bytes "0")
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Line breaks every 16 bytes keep the generated file readable (CMake's
    # regular expressions have no counted repetition).
    string(REPEAT "0x[0-9a-f][0-9a-f]," 16 sixteen)
    string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
  endif()
  string(APPEND arrays "// ${install_path}, ${size} bytes\nconst unsigned char kFile${index}[] = {\n    ${bytes}};\n\n")
  string(APPEND table "    {\"${install_path}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "no program files to embed")
endif()
file(WRITE "${OUTPUT}.part"
  "// Generated at build time from the repository's data files; do not edit.\n"
  "#include \"program_files.h\"\n\nnamespace {\n\n${arrays}}  // namespace\n\n"
  "const ProgramFile kProgramFiles[] = {\n${table}};\n"
  "const std::size_t kProgramFileCount = ${index};\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
