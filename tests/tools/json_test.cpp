// varez show --json and varez import: the JSON form describes every stored
// field, and show --json | import | show --json gives the same JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using nlohmann::json;
using JsonTest = ToolTest;

// The expected document is spelled out in full and compared as a whole, so a field added to,
// dropped from or renamed in the output fails here, as does a changed default such as the empty
// "vendor_code".
TEST_F(JsonTest, ShowJsonDescribesEveryStoredField) {
  const json shown = json::parse(VarezOk({"show", CopyExample(), "--json"}).out);
  // In the raw string the doubled backslashes are JSON's own escapes: "C:\\lib" parses to a path
  // with single backslashes, as in the mapping file.
  json expected = json::parse(R"({
    "schema": "varez-mapping/1",
    "version": 7,
    "factory_parts": [
      {"name": "CAP_100N", "cell": "SMD0603", "path": "C:\\lib\\fp\\cap.fp",
       "library_parts": [
         {"name": "CAP_100N_A", "subseries": "X7R", "selected": true, "user": false,
          "obsolete": false, "generic_path": "C:/lib/gen/cap100n", "path": "",
          "vendor_code": "K12"},
         {"name": "CAP_100N_B", "subseries": "NoSeries", "selected": false, "user": true,
          "obsolete": false, "generic_path": "", "path": "C:/lib/parts/capb",
          "vendor_code": ""}]},
      {"name": "DIODE_1", "cell": "", "path": "C:\\lib\\fp\\diode.fp",
       "library_parts": [
         {"name": "DIODE_1_STD", "subseries": "NoSeries", "selected": false, "user": false,
          "obsolete": true, "generic_path": "", "path": "", "vendor_code": ""}]}]
  })");
  // A reference into expected, so the two assignments below change the document before it is
  // compared. They cover the two library part paths that aren't empty; the factory part paths are
  // expected with their backslashes on every platform.
  auto& parts = expected["factory_parts"][0]["library_parts"];
  parts[0]["generic_path"] = NativeDelimiters(parts[0]["generic_path"].get<std::string>());
  parts[1]["path"] = NativeDelimiters(parts[1]["path"].get<std::string>());
  EXPECT_EQ(shown, expected) << shown.dump(2);
}

// Blanks, tabs, double quotes, bytes that are not UTF-8, empty values, the
// largest version and fields at their full length.
std::string AwkwardMapping() {
  // 99 and 511 bytes are the longest name and path that import takes: the refusal cases further
  // down go one byte over, with 100 and 512.
  const std::string fullName(99, 'n');
  const std::string fullPath(511, 'p');
  // 4294967295 is 2^32 - 1. A double quote inside a value is written twice, so "c""q" stands for
  // c"q. The literal is broken after \xb5 because F is a hexadecimal digit and would be read as
  // part of the escape; \xe9 needs no break, as r isn't one.
  return "Version: 4294967295\n\n"
         "FPT: \"name with blanks\tand a tab\"\n"
         "FPH: \"\"\n"
         "ALT_CELL: \"c\"\"q\"\n"
         "QVP: \"\xb5"
         "F \xff\" \"S\xe9rie\" F T T\n"
         "QVP1: \"" +
         fullPath +
         "\"\n"
         "VND: \"v \"\"1\"\"\"\n"
         "QVP: \"\" \"NoSeries\" T F F\n\n"
         "FPT: \"" +
         fullName +
         "\"\n"
         "FPH: \"" +
         fullPath +
         "\"\n"
         "ALT_CELL: \"" +
         fullName +
         "\"\n"
         "QVP: \"" +
         fullName + "\" \"" + fullName +
         "\" T T T\n"
         "QVP2: \"" +
         fullPath +
         "\"\n"
         "VND: \"" +
         fullName + "\"\n\n";
}

// The first JSON is the reference for both ways in, a named file and standard input. Comparing the
// printed text, not parsed values, also holds the order and layout of the output fixed.
TEST_F(JsonTest, ShowJsonImportShowJsonGivesTheSameJson) {
  const std::string sources[] = {ExampleText(), AwkwardMapping()};
  for (const std::string& text : sources) {
    // Start from an empty directory for each source. An out.map left from the first round would
    // make import count on from that file's version instead of taking the one in the JSON, and the
    // comparison would fail.
    std::filesystem::remove_all(work());
    std::filesystem::create_directory(work());
    const std::string map = WriteFile("in.map", text);
    const std::string first = VarezOk({"show", map, "--json"}).out;
    const std::string jsonFile = WriteFile("in.json", first);

    VarezOk({"import", jsonFile, "-o", PathOf("out.map")});
    EXPECT_EQ(VarezOk({"show", PathOf("out.map"), "--json"}).out, first);
    // The plain report begins with the path of its file, which differs between the two, so that
    // many characters are cut from each before comparing.
    EXPECT_EQ(VarezOk({"show", PathOf("out.map")}).out.substr(PathOf("out.map").size()),
              VarezOk({"show", map}).out.substr(map.size()));

    // "-" makes import read the JSON from standard input, which is the last argument here; the
    // empty string before it stands for no keys.
    const ProcessResult piped = Varez({"import", "-", "-o", PathOf("piped.map")}, "", first);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(VarezOk({"show", PathOf("piped.map"), "--json"}).out, first);
  }
}

TEST_F(JsonTest, BytesThatAreNotUtf8TravelAsHexadecimal) {
  const json shown =
      json::parse(VarezOk({"show", WriteFile("a.map", AwkwardMapping()), "--json"}).out);
  const json& part = shown["factory_parts"][0]["library_parts"][0];
  // The whole value goes into hexadecimal, its ASCII bytes too: b5, 46 for F, 20 for the blank,
  // ff. The key "name" is then absent, so a reader must look for either form.
  EXPECT_EQ(part["name_hex"], "b54620ff");
  EXPECT_FALSE(part.contains("name"));
  EXPECT_EQ(part["subseries_hex"], "53e9726965");
  EXPECT_EQ(shown["factory_parts"][0]["name"], "name with blanks\tand a tab");
  EXPECT_EQ(shown["factory_parts"][0]["cell"], "c\"q");
  EXPECT_EQ(shown["version"], 4294967295u);
}

TEST_F(JsonTest, ImportWritesEncryptedOnlyWithAWriteKey) {
  const std::string jsonFile = WriteFile("in.json", VarezOk({"show", CopyExample(), "--json"}).out);

  const ProcessResult refused = Varez({"import", jsonFile, "-o", PathOf("none.map"), "--encrypt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("no key for writing"), std::string::npos) << refused.err;
  // CopyExample and in.json have already put files in the directory, so look for the refused
  // target alone.
  EXPECT_EQ(Files().count("none.map"), 0u);

  const std::string keys = AlphaKeys();
  VarezOk({"import", jsonFile, "-o", PathOf("enc.map"), "--encrypt"}, keys);
  EXPECT_TRUE(LooksEncrypted(ReadFile("enc.map")));
  // in.json still holds what show printed for the plain example, so equality means that encrypting
  // changes nothing in the JSON form.
  EXPECT_EQ(VarezOk({"show", PathOf("enc.map"), "--json"}, keys).out, ReadFile("in.json"));
}

TEST_F(JsonTest, ImportOverAFileCarriesOnItsVersionFormAndKeyAndKeepsABackup) {
  const std::string keys = AlphaKeys();
  const std::string map = CopyExample();  // version 7
  VarezOk({"encrypt", map}, keys);
  const std::string before = ReadFile("board.map");
  json changed = json::parse(VarezOk({"show", map, "--json"}, keys).out);
  // A version lower than the file's own, to show that the JSON's number is ignored when a file is
  // replaced: the result is 7 + 1 = 8, not 1 or 2.
  changed["version"] = 1;
  changed["factory_parts"][1]["library_parts"][0]["selected"] = true;
  const std::string jsonFile = WriteFile("in.json", changed.dump());

  const ProcessResult result = VarezOk({"import", jsonFile, "-o", map}, keys);
  // The backup's full name isn't known beforehand, so it is found as what remains once the two
  // known files are taken out. The size must be asserted before the set's first element is read.
  std::set<std::string> files = Files();
  files.erase("board.map");
  files.erase("in.json");
  ASSERT_EQ(files.size(), 1u);
  const std::string backup = *files.begin();
  EXPECT_EQ(result.out, "wrote " + map +
                            " (2 factory parts, version 8, encrypted with key alpha, " + "backup " +
                            work() + "/" + backup + ")\n");
  EXPECT_EQ(backup.rfind("board_", 0), 0u);
  EXPECT_EQ(ReadFile(backup), before);
  EXPECT_TRUE(LooksEncrypted(ReadFile("board.map")));
  const json shown = json::parse(VarezOk({"show", map, "--json"}, keys).out);
  EXPECT_EQ(shown["version"], 8);
  EXPECT_EQ(shown["factory_parts"][1]["library_parts"][0]["selected"], true);

  // --plain is the explicit way to another form; --no-keep-backup keeps none.
  std::filesystem::remove(PathOf(backup));
  // The keys are still passed because board.map is encrypted at this point. The version goes on
  // from 8 to 9, although in.json still says 1.
  VarezOk({"import", jsonFile, "-o", map, "--plain", "--no-keep-backup"}, keys);
  EXPECT_EQ(ReadFile("board.map").rfind("Version: 9\n", 0), 0u);
  EXPECT_EQ(Files(), (std::set<std::string>{"board.map", "in.json"}));

  // A file with lines the reader skips is replaced whole all the same.
  WriteFile("board.map", "Version: 3\n\nREMARK: old\nFPT: \"A\"\nQVP: \"L\" \"S\" T F F\n\n");
  VarezOk({"import", jsonFile, "-o", map, "--no-keep-backup"}, keys);
  EXPECT_EQ(ReadFile("board.map").rfind("Version: 4\n", 0), 0u);

  // A file there that is no readable mapping file is not replaced.
  WriteFile("board.map", "Version: 3\n\nFPT: \"A\" extra\n");
  // The third line has a stray word after its value. Import has to read the old file to carry on
  // from it, so the error names the target and its line, not the JSON.
  const ProcessResult refused = Varez({"import", jsonFile, "-o", map}, keys);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(map + ":3: "), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFile("board.map"), "Version: 3\n\nFPT: \"A\" extra\n");
}

struct BadJson {
  const char* title;
  // Owns its text, since most cases build it with dump(), whose temporary string is gone once the
  // array is initialized.
  std::string text;
  const char* reason;
};

json ValidJson() {
  return json::parse(R"({"schema": "varez-mapping/1", "version": 3, "factory_parts": [
      {"name": "F", "cell": "C", "path": "p",
       "library_parts": [{"name": "L", "selected": true}]}]})");
}

// Sets one value in a fresh copy of the valid document and returns its text. A pointer to
// something that doesn't exist creates it: "/factory_parts/0/library_parts/1" appends a second
// library part, and the misspelt "selcted" becomes a new key.
std::string With(const char* pointer, const json& value) {
  json document = ValidJson();
  document[json::json_pointer(pointer)] = value;
  return document.dump();
}

TEST_F(JsonTest, ImportRefusesWhatAMappingFileCannotCarryAndWritesNothing) {
  json twice = ValidJson();
  twice["factory_parts"].push_back(twice["factory_parts"][0]);
  json twoNames = ValidJson();
  // 46 is the hexadecimal form of "F", so both keys agree on the name; giving the two together is
  // refused even then.
  twoNames["factory_parts"][0]["name_hex"] = "46";
  // Limits are tried one step beyond: 4294967296 is 2^32, the names and paths have 100 and 512
  // bytes. "4100" decodes to A and a zero byte, and "4" is half a byte. Reasons are matched as
  // parts of the message, mostly with the place in the document, so that a refusal for some other
  // cause doesn't pass.
  const BadJson cases[] = {
      {"not JSON", "{\"version\": 3,", "not valid JSON"},
      // The parser's own text, never its exception's name.
      {"number out of range", R"({"version": 1e400, "factory_parts": []})",
       "not valid JSON: number overflow parsing '1e400'"},
      {"not an object", "[]", "must be an object"},
      {"another schema", With("/schema", "varez-mapping/2"), "schema"},
      {"no version", json::parse(R"({"factory_parts": []})").dump(), "version: is missing"},
      {"negative version", With("/version", -1), "version"},
      {"version beyond 32 bits", With("/version", 4294967296u), "version"},
      {"unknown key", With("/factory_parts/0/library_parts/0/selcted", true),
       "factory_parts[0].library_parts[0]: unknown key \"selcted\""},
      {"flag of the wrong type", With("/factory_parts/0/library_parts/0/user", "yes"),
       "factory_parts[0].library_parts[0].user"},
      {"no library parts", With("/factory_parts/0/library_parts", json::array()),
       "factory_parts[0].library_parts: is empty"},
      {"name too long", With("/factory_parts/0/name", std::string(100, 'x')),
       "factory_parts[0].name: is longer than 99 bytes"},
      {"path too long", With("/factory_parts/0/library_parts/0/path", std::string(512, 'x')),
       "factory_parts[0].library_parts[0].path: is longer than 511 bytes"},
      {"line break", With("/factory_parts/0/cell", "a\nb"), "line break"},
      {"carriage return", With("/factory_parts/0/library_parts/0/vendor_code", "a\rb"),
       "line break"},
      {"zero byte", With("/factory_parts/0/library_parts/0/vendor_code_hex", "4100"), "zero byte"},
      {"bad hexadecimal", With("/factory_parts/0/library_parts/0/generic_path_hex", "4"),
       "generic_path_hex"},
      {"name and name_hex", twoNames.dump(), "give either"},
      {"factory part twice", twice.dump(),
       "factory_parts[1]: factory part \"F\" cell \"C\" appears twice"},
      {"library part twice", With("/factory_parts/0/library_parts/1", json{{"name", "L"}}),
       "factory_parts[0].library_parts[1]: library part \"L\" appears twice"},
  };
  // The target exists and is readable, so a refusal can come from the JSON alone, and a write
  // would show as a changed version or an extra backup file.
  const std::string previous = WriteFile("out.map", "Version: 1\n\n");
  for (const BadJson& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string jsonFile = WriteFile("in.json", c.text);
    const ProcessResult result = Varez({"import", jsonFile, "-o", previous});
    EXPECT_EQ(result.status, 1);
    // The message must begin with the JSON file's path, not the target's.
    EXPECT_EQ(result.err.rfind("varez: " + jsonFile + ": ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile("out.map"), "Version: 1\n\n");
    EXPECT_EQ(Files(), (std::set<std::string>{"in.json", "out.map"}));
  }
}

}  // namespace
}  // namespace varez_test
