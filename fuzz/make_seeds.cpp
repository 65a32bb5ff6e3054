// Writes the seed corpora of the fuzz targets into fuzz/corpus/: values at
// their field limits, the worked example, containers written by the library
// itself (whole and damaged), key files of every kind of line, and JSON as
// `show --json` prints it. Run by hand when the seeds should change:
//   build/ci/fuzz/make_seeds fuzz/corpus
// (the mapping_text target replays examples/board.map, the worked example,
// beside its corpus).
// Inputs that found faults are not made here; they are kept as they were.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "model_env.h"
#include "streams/aes_cbc.h"
#include "streams/check_record.h"
#include "streams/container_format.h"
#include "streams/keys/key_id.h"
#include "varez/keys.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace {

std::filesystem::path root;

void Put(const std::string& target, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(root / target);
  std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (root / target / name).string());
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The container the library writes for `text` under the write key.
std::string LibraryContainer(const std::string& text, bool second_key_first) {
  varez_fuzz::UseKeys(true);
  if (second_key_first) {
    roz_keytable table;
    table.names = {varez_fuzz::kKeyNameB};
    table.numbers = {1};
    table.keys = {std::vector<unsigned char>(varez_fuzz::kKeyB.begin(), varez_fuzz::kKeyB.end())};
    std::string error;
    varez::InstallKeyTable(table, &error);
  }
  varez_test::ModelEnv model;
  model.AddDirectory("/seeds");
  char path[] = "/seeds/file";
  roz_oefstream stream;
  if (QV_OpenFile(path, EQV_OpenFile_Write, stream, true) != EQV_File_Success) {
    throw std::runtime_error("no write key");
  }
  stream << text;
  if (QV_CloseFile(stream) != EQV_File_Success) throw std::runtime_error("write-out failed");
  return model.Bytes(path);
}

// The container of `text` exactly as given, under key A with a fixed IV:
// for texts that no writer of the library makes (an older writer's, one
// whose record was spoiled).
std::string RawContainer(const std::string& text) {
  varez::streams::keys::KeyId id{};
  varez::streams::keys::MakeKeyId(varez_fuzz::kKeyNameA, id);
  const std::string iv(16, 'v');
  std::string bytes = varez_fuzz::kHeader;
  bytes.append(reinterpret_cast<const char*>(id.data()), id.size());
  bytes += iv;
  varez::streams::EncryptCbcInSlices(
      reinterpret_cast<const unsigned char*>(varez_fuzz::kKeyA.data()),
      reinterpret_cast<const unsigned char*>(iv.data()), text, "", 1 << 16,
      [&bytes](const unsigned char* piece, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(piece), size);
        return true;
      });
  return bytes;
}

// The integrity record of `text` under key A.
std::string RecordOf(const std::string& text) {
  varez::streams::container::CheckTail record;
  varez::streams::container::MakeCheckRecord(
      text, reinterpret_cast<const unsigned char*>(varez_fuzz::kKeyA.data()), &record);
  return std::string(record.view());
}

std::string Hex32(char digit) { return std::string(32, digit); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_DIR (fuzz/corpus)\n");
    return 2;
  }
  root = argv[1];
  // The worked example of the format description, stored once for the
  // whole project.
  const std::string worked = Slurp(root / ".." / ".." / "examples" / "board.map");
  if (worked.empty()) throw std::runtime_error("examples/board.map is missing");

  // Values at the field limits: a 99-byte name and a 511-byte path fit, one
  // byte more does not.
  const std::string name99(99, 'N'), path511(511, 'p');
  const std::string limits = "Version: 4294967295\n\nFPT: \"" + name99 + "\" \nFPH: \"" + path511 +
                             "\"\nALT_CELL: \"" + std::string(99, 'c') + "\"\nQVP: \"" + name99 +
                             "\" \"" + std::string(99, 's') + "\" T T T\nQVP1: \"" + path511 +
                             "\"\nQVP2: \"" + path511 + "\"\nVND: \"" + std::string(99, 'v') +
                             "\"\n\n";
  const std::string over = "Version: 1\n\nFPT: \"" + std::string(100, 'N') + "\" \nFPH: \"" +
                           std::string(512, 'p') + "\"\nQVP: \"x\"\n\n";
  Put("mapping_text", "field_limits.map", limits);
  Put("mapping_text", "over_the_limits.map", over);
  Put("mapping_text", "cr_inside_a_value.map",
      "Version: 2\r\n\r\nFPT: \"A\rB\" \r\nFPH: \"\"\r\nQVP: \"x\r\" \"NoSeries\" F F F\r\n\r\n");
  Put("mapping_text", "text_after_a_closing_quote.map",
      "Version: 1\n\nFPT: \"A\"B\nFPH: \"p\"\nQVP: \"R1\"x\n\n");

  // The reader on a file: one byte for the form, then the text.
  const char* forms[] = {"plain", "crlf", "encrypted", "encrypted_crlf", "no_keys", "other_key"};
  for (int form = 0; form < 6; ++form) {
    Put("mapping_file", std::string(forms[form]) + "_worked_example",
        std::string(1, static_cast<char>(form)) + worked);
    Put("mapping_file", std::string(forms[form]) + "_field_limits",
        std::string(1, static_cast<char>(form)) + limits);
  }
  Put("mapping_file", "crlf_with_lone_cr", std::string(1, '\1') + "Version: 3\n\nFPT: \"A\rB\" \n");
  // The first record behind white space the reader skips, a carriage return
  // among it: mapping text, decrypted or not.
  Put("mapping_file", "encrypted_record_behind_a_carriage_return",
      std::string(1, '\2') +
          " \rVersion: 3\n\nFPT: \"A\" \nFPH: \"\"\nQVP: \"a\" \"NoSeries\" F F F\n\n");

  // Containers as the library writes them, and damaged ones. The first byte
  // (0) puts nothing in front.
  const std::string whole = LibraryContainer(worked, false);
  const std::string zero = std::string(1, '\0');
  Put("container", "worked_example", zero + whole);
  Put("container", "empty_text", zero + LibraryContainer("", false));
  Put("container", "fifteen_bytes", zero + LibraryContainer(std::string(15, 'x'), false));
  Put("container", "sixteen_bytes", zero + LibraryContainer(std::string(16, 'x'), false));
  Put("container", "crlf_text", zero + LibraryContainer("Version: 1\r\n\r\nFPT: \"A\r\n", false));
  Put("container", "second_key", zero + LibraryContainer(worked, true));
  Put("container", "cut_in_the_header", zero + whole.substr(0, 55));
  Put("container", "header_only", zero + whole.substr(0, 56));
  Put("container", "half_a_block", zero + whole.substr(0, 64));
  Put("container", "last_block_cut", zero + whole.substr(0, whole.size() - 16));
  std::string bad_padding = whole;
  bad_padding[bad_padding.size() - 17] ^= 0x5a;  // changes the last block's padding
  Put("container", "bad_padding", zero + bad_padding);
  std::string foreign_key = whole;
  foreign_key[20] ^= 1;
  Put("container", "unknown_key", zero + foreign_key);
  std::string other_header = whole;
  other_header[4] = 2;
  Put("container", "other_header_word", zero + other_header);
  Put("container", "plain_text", zero + worked);
  Put("container", "words_then_bytes", std::string(1, '\1') + whole.substr(8));
  Put("container", "words_and_id_then_bytes", std::string(1, '\2') + whole.substr(40));
  // The integrity record: an older writer's text without one, texts whose
  // record was spoiled, one with a control byte in a value that only its
  // record lets open, and plain text that a decryption elsewhere left with
  // its record.
  const std::string record = RecordOf(worked);
  std::string digit_changed = record;
  digit_changed[10] = digit_changed[10] == '0' ? '1' : '0';
  const std::string control =
      "Version: 1\n\nFPT: \"A\x01\x7f\" \nFPH: \"\"\nQVP: \"a\" \"\" F F F\n\n";
  Put("container", "older_writer", zero + RawContainer(worked));
  Put("container", "record_digit_changed", zero + RawContainer(worked + digit_changed));
  Put("container", "record_without_line_feed",
      zero + RawContainer(worked + record.substr(0, record.size() - 1)));
  Put("container", "record_tag_lost", zero + RawContainer(worked + "X" + record.substr(1)));
  Put("container", "text_behind_the_record",
      zero + RawContainer(worked + record + "FPT: \"B\" \n"));
  Put("container", "control_byte_with_its_record",
      zero + RawContainer(control + RecordOf(control)));
  Put("container", "plain_text_with_a_record", zero + worked + record);

  // Key files: the documented example and a line of every kind.
  Put("key_file", "documented_example",
      "# Keys of the assembly line. Comments start with '#'.\n"
      "line-2024   000102030405060708090a0b0c0d0e0f\n"
      "line-2019   F0E1D2C3B4A5968778695A4B3C2D1E0F\n");
  Put("key_file", "crlf_and_tabs", "\t# tabbed comment\r\n\tname\t" + Hex32('a') + "\t\r\n\r\n");
  Put("key_file", "duplicate_names", "a " + Hex32('1') + "\na " + Hex32('2') + "\n");
  Put("key_file", "name_only", "lonely\n");
  Put("key_file", "three_words", "a " + Hex32('0') + " extra\n");
  Put("key_file", "short_key", "a 0011\n");
  Put("key_file", "bad_digit", "a " + Hex32('0').replace(5, 1, "g") + "\n");
  Put("key_file", "control_in_name", std::string("a\x01") + "b " + Hex32('0') + "\n");
  Put("key_file", "comments_only", "# nothing\n\n   \n");
  Put("key_file", "no_final_line_feed", "last " + Hex32('f'));
  Put("key_file", "empty", "");

  // The text helpers: one byte chooses the function.
  Put("text_helpers", "tokens_quoted", std::string(1, '\0') + " \"a b\" c\t\"\"\"\"x\"y z\"w ");
  Put("text_helpers", "tokens_unclosed", std::string(1, '\0') + "a \"b");
  Put("text_helpers", "tokens_after_closing_quote", std::string(1, '\0') + "\"R1\"x \"A\"B");
  Put("text_helpers", "quotes", std::string(1, '\1') + "say \"hi\"\t");
  Put("text_helpers", "copy_exact", std::string("\2\0\x64", 3) + std::string(99, 'n'));
  Put("text_helpers", "copy_one_over", std::string("\2\0\x64", 3) + std::string(100, 'n'));
  Put("text_helpers", "copy_path", std::string("\2\x02\x00", 3) + std::string(600, 'p'));
  Put("text_helpers", "delimiters", std::string(1, '\3') + "C:\\lib/fp\\\\cap.fp/");
  // 9:05:07 on 2 March 2021 (the year is taken less 1800, the day plus 1).
  const std::string march_2021("\x07\x81\0\x02\0\x01\0\x09\0\x05\0\x07\0\x02\0\x3c", 18);
  Put("text_helpers", "backup_stamp", "\4" + march_2021 + "\1");
  Put("text_helpers", "time_format", "\4" + march_2021 + "\0\x10%A %B %d %j %p %%");
  Put("text_helpers", "local_time", std::string("\5\x60\x3d\xf1\x00", 5));

  // Round trips: a mode byte (encrypted, keep, old file, remove, old file
  // encrypted), then the document as ByteReader takes it apart.
  const auto l1 = [](const std::string& text) { return std::string(1, char(text.size())) + text; };
  const auto l2 = [](const std::string& text) {
    return std::string(1, char(text.size() >> 8)) + std::string(1, char(text.size() & 255)) + text;
  };
  const auto n2 = [](unsigned value) {
    return std::string(1, char(value >> 8)) + std::string(1, char(value & 255));
  };
  const std::string library_part =
      l1("LIB \"A\"") + l1("") + l2("C:\\p\\a") + l2("C:\\g\\a") + l1("V1") + std::string(1, '\5');
  const std::string factory_part = l1("FP1") + l1("CELL") + l2("C:\\fp\\a.fp") + l1("") +
                                   std::string(1, '\0') + n2(2) + library_part + l1("LIB2") +
                                   l1("SUB") + l2("") + l2("") + l1("") + std::string(1, '\2');
  const std::string limits_part = l1(name99) + l1(std::string(99, 'c')) + l2(path511) + l1("") +
                                  std::string(1, '\1') + n2(1) + l1(name99) + l1(name99) +
                                  l2(path511) + l2(path511) + l1(std::string(99, 'v')) +
                                  std::string(1, '\7');
  for (int mode = 0; mode < 32; mode += 3) {
    Put("round_trip", "two_parts_mode_" + std::to_string(mode),
        std::string(1, char(mode)) + n2(2) + factory_part + factory_part + std::string(1, '\0') +
            n2(6));
  }
  Put("round_trip", "field_limits", std::string(1, '\5') + n2(1) + limits_part + "\0" + n2(1));
  Put("round_trip", "largest_version", std::string(1, '\4') + n2(1) + factory_part + "\xff");
  Put("round_trip", "line_break_in_a_value",
      std::string(1, '\4') + n2(1) + l1("A\nB") + l1("") + l2("") + l1("") + "\0" + n2(1) +
          library_part + "\0" + n2(1));

  // JSON as show --json prints it.
  Put("json_import", "two_factory_parts",
      R"({"schema":"varez-mapping/1","version":7,"factory_parts":[)"
      R"({"name":"CAP_100N","cell":"SMD0603","path":"C:\\lib\\fp\\cap.fp","library_parts":[)"
      R"({"name":"CAP_100N_A","subseries":"X7R","selected":true,"user":false,"obsolete":false,)"
      R"("generic_path":"C:\\lib\\gen\\cap100n","path":"","vendor_code":"K12"},)"
      R"({"name":"CAP_100N_B","subseries":"","selected":false,"user":true,"obsolete":false,)"
      R"("generic_path":"","path":"C:\\lib\\parts\\capb","vendor_code":""}]},)"
      R"({"name":"DIODE_1","cell":"","path":"C:\\lib\\fp\\diode.fp","library_parts":[)"
      R"({"name":"DIODE_1_STD","obsolete":true}]}]})");
  Put("json_import", "hex_values",
      R"({"version":1,"factory_parts":[{"name_hex":"e9ff","library_parts":[{"name_hex":"00"}]}]})");
  Put("json_import", "empty_mapping", R"({"version":0,"factory_parts":[]})");
  Put("json_import", "largest_version", R"({"version":4294967295,"factory_parts":[]})");
  Put("json_import", "version_too_large", R"({"version":4294967296,"factory_parts":[]})");
  Put("json_import", "unknown_key", R"({"version":1,"factory_parts":[],"extra":1})");
  Put("json_import", "not_json", "{\"version\": 1,");
  std::printf("seeds written to %s\n", root.string().c_str());
  return 0;
}
