# Writes OUT, a C++ source that registers the picture PNG as the program's icon resource ID.
file(READ ${PNG} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE ${OUT}
  "// The program's icon (generated at build time).\n"
  "#include \"win/window.h\"\n"
  "namespace {\n"
  "const unsigned char kIcon[] = {${bytes}};\n"
  "[[maybe_unused]] const bool kRegistered = (win::RegisterIconResource(${ID}, kIcon, sizeof kIcon), true);\n"
  "}  // namespace\n")
