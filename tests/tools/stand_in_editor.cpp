// A stand-in for the system's editor (vi, notepad.exe), for the test of the
// editor the tool starts when no variable names one: changes the example's
// vendor code "K12" to "K13" in the one file it is given. Exits 0 when it
// did, 2 on a wrong argument list, 3 when the file holds no such code.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string text;
  if (std::FILE* in = std::fopen(argv[1], "rb")) {
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
      text.append(chunk, got);
    }
    std::fclose(in);
  }
  const std::string from = "VND: \"K12\"";
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return 3;
  text.replace(at, from.size(), "VND: \"K13\"");
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 4;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written ? 0 : 4;
}
