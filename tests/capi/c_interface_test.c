/* The C interface driven from C99, as a C host uses it: every function with
 * its success and its failures (status and message), borrowed handles after
 * changes (under the sanitizers in the sanitize build), values at and beyond
 * every field's limit, UTF-8, plain and encrypted files, a wrong key, a
 * damaged file.
 *
 * Usage: c_interface_test BOARD_MAP EXAMPLE_KEYS WORK_DIR
 * Exit status 0 when every check held. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_checks.h"
#include "varez/varez_c.h"

/* Runs a series of scenarios against the library, labelling each through current_test and carrying
   on after a failed check, so that one run reports as much as it can. main puts the command line
   into the file-level paths before the first scenario, because the helpers and scenarios read them
   from there. Scenarios share no documents, but they do share the work directory, the configured
   keys and the thread's last error. Those that use keys therefore clear them first, and
   TestLibrary, which expects an empty last error, has to run before any call has failed. */
static const char* board_map;
static const char* example_keys;
/* An encrypted mapping file without an integrity record. TestEncrypted reads it with kCountingKey
   and compares its factory part count with the board map's, so the two files have to agree on
   that. */
static const char* older_writer_map;
/* The key of the older writer's file: 00 01 02 ... 0f. */
static const unsigned char kCountingKey[VAREZ_KEY_SIZE] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                           8, 9, 10, 11, 12, 13, 14, 15};
/* Has to exist already, since WriteFile only creates files. Some scenarios also pass the directory
   itself as a mapping file, to provoke the failure of opening one. */
static const char* work_dir;

/* WORK_DIR/name, in one of a few rotating buffers. */
static const char* In(const char* name) {
  /* Eight results stay valid at a time; the ninth call overwrites the first. A scenario that keeps
     a path in a local variable must not call In eight more times while it still needs it. */
  static char buffers[8][1024];
  static int next;
  char* path = buffers[next++ % 8];
  /* The size is that of a row of the array: path is only a pointer, so sizeof path would give the
     size of a pointer. A longer path is cut to 1023 bytes. */
  snprintf(path, sizeof buffers[0], "%s/%s", work_dir, name);
  return path;
}

/* Replaces the file's content with exactly these bytes. A file that cannot be opened counts as a
   failed check and the function returns, as neither fwrite nor fclose may be given a null stream. */
static void WriteFile(const char* path, const char* bytes, size_t size) {
  /* Binary mode keeps a newline as one byte on every platform. The damaged copies of encrypted
     files must differ from the original only in the bytes changed on purpose. */
  FILE* file = fopen(path, "wb");
  CHECK(file != NULL);
  if (file == NULL) return;
  CHECK(fwrite(bytes, 1, size, file) == size);
  fclose(file);
}

/* The length stops at the terminator, which is not written, so an empty string makes an empty
   file. */
static void WriteText(const char* path, const char* text) { WriteFile(path, text, strlen(text)); }

/* Up to `size` bytes of the file; how many there were. */
static size_t ReadFile(const char* path, char* bytes, size_t size) {
  /* A file that cannot be opened gives 0 bytes, just as an empty one does. Callers compare the
     count with the one they expect before they look at the bytes, so stale buffer content is not
     compared. */
  FILE* file = fopen(path, "rb");
  size_t got;
  if (file == NULL) return 0;
  got = fread(bytes, 1, size, file);
  fclose(file);
  return got;
}

/* Tells by opening the file for reading, so one that is there but may not be read counts as
   absent. */
static int Exists(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  fclose(file);
  return 1;
}

/* A string of `count` copies of `piece`. */
static const char* Repeat(const char* piece, size_t count) {
  /* Four results stay valid at a time, which lets one call take two of them, such as a path of 511
     bytes and a hint of 99. The repeated text and its terminator must fit in 2048 bytes, since
     strcat checks no bound. */
  static char buffers[4][2048];
  static int next;
  char* text = buffers[next++ % 4];
  size_t i;
  /* The buffer may still hold the text of an earlier call, and strcat appends to what is there.
     This also makes a count of 0 give an empty string. */
  text[0] = '\0';
  for (i = 0; i < count; ++i) strcat(text, piece);
  return text;
}

/* The path with its backslashes as slashes: generic paths and library part
 * paths are read with the system's delimiter. */
static const char* Slashed(const char* path) {
  /* There is one buffer, so a result lasts until the next call and two results cannot be compared
     with each other. A null path becomes an empty string, which then shows up as a failed
     comparison. */
  static char text[1024];
  size_t i;
  snprintf(text, sizeof text, "%s", path != NULL ? path : "");
  for (i = 0; text[i] != '\0'; ++i) {
    if (text[i] == '\\') text[i] = '/';
  }
  return text;
}

/* Gives a new document loaded from the board map, which the caller must free. A failed read is
   counted but the document is still returned, so the caller's own checks fail as well. */
static varez_document* ReadBoard(void) {
  varez_document* doc = NULL;
  CHECK_STATUS(varez_document_new(&doc), VAREZ_OK);
  CHECK_STATUS(varez_document_read(doc, board_map), VAREZ_OK);
  return doc;
}

/* Differs from kOtherKey, so that either can be added under one and the same name: TestEncrypted
   writes with this key and then tries to read with the other. */
static const unsigned char kKey[VAREZ_KEY_SIZE] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                                   0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};
static const unsigned char kOtherKey[VAREZ_KEY_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8,
                                                        9, 8, 7, 6, 5, 4, 3, 2};

/* Compares the library's own account of itself with the header this host was compiled from. The
   first check needs a thread on which no call has failed yet, so this scenario has to stay first
   in main. */
static void TestLibrary(void) {
  /* The last two rows are numbers that belong to no status. They must give a fixed word, because
     CHECK_STATUS prints the name of whatever status a call returned. */
  static const struct {
    varez_status status;
    const char* name;
  } names[] = {{VAREZ_OK, "VAREZ_OK"},
               {VAREZ_ERR_INVALID_ARGUMENT, "VAREZ_ERR_INVALID_ARGUMENT"},
               {VAREZ_ERR_NOT_FOUND, "VAREZ_ERR_NOT_FOUND"},
               {VAREZ_ERR_EXISTS, "VAREZ_ERR_EXISTS"},
               {VAREZ_ERR_TOO_LONG, "VAREZ_ERR_TOO_LONG"},
               {VAREZ_ERR_BAD_VALUE, "VAREZ_ERR_BAD_VALUE"},
               {VAREZ_ERR_IO, "VAREZ_ERR_IO"},
               {VAREZ_ERR_NOT_MAPPING, "VAREZ_ERR_NOT_MAPPING"},
               {VAREZ_ERR_NO_KEY, "VAREZ_ERR_NO_KEY"},
               {VAREZ_ERR_WRONG_KEY, "VAREZ_ERR_WRONG_KEY"},
               {VAREZ_ERR_KEY_FILE, "VAREZ_ERR_KEY_FILE"},
               {VAREZ_ERR_NO_MEMORY, "VAREZ_ERR_NO_MEMORY"},
               {VAREZ_ERR_INTERNAL, "VAREZ_ERR_INTERNAL"},
               {(varez_status)13, "unknown"},
               {(varez_status)-1, "unknown"}};
  const char* version = varez_version_string();
  size_t i;
  /* Starting from -1 makes a component that sscanf did not fill fail the range check below. */
  int major = -1, minor = -1, patch = -1;
  current_test = "library";
  CHECK_STR(varez_last_error(), "");
  CHECK(version != NULL && sscanf(version, "%d.%d.%d", &major, &minor, &patch) == 3);
  CHECK(major >= 1 && minor >= 0 && patch >= 0);
  /* The function answers from the library and the macro from the header, so a host built with the
     header of another interface version fails here. */
  CHECK(varez_c_abi_version() == VAREZ_C_ABI_VERSION);
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    CHECK_STR(varez_status_name(names[i].status), names[i].name);
  }
}

/* Fixes what a host sees before anything is loaded: the values of a new document, and what the
   functions answer to a null handle. */
static void TestDocumentBasics(void) {
  varez_document* doc = NULL;
  current_test = "document basics";
  CHECK_STATUS(varez_document_new(NULL), VAREZ_ERR_INVALID_ARGUMENT);
  /* Without a document to hold the message, the thread's last error is the only place to find the
     reason. */
  CHECK_HAS(varez_last_error(), "out is a null pointer");
  CHECK_STATUS(varez_document_new(&doc), VAREZ_OK);
  CHECK(varez_fpart_count(doc) == 0 && varez_fpart_at(doc, 0) == NULL);
  CHECK(varez_document_version(doc) == 0);
  CHECK_STR(varez_document_errmsg(doc), "");
  CHECK_STR(varez_document_backup_path(doc), "");
  CHECK(varez_document_error_line(doc) == 0 && varez_document_read_problems(doc) == 0);
  /* The largest value of 32 bits, 2^32 - 1. It would come back changed if the version passed
     through a signed or narrower type on the way. */
  CHECK_STATUS(varez_document_set_version(doc, 4294967295u), VAREZ_OK);
  CHECK(varez_document_version(doc) == 4294967295u);
  CHECK_STATUS(varez_document_set_version(NULL, 1), VAREZ_ERR_INVALID_ARGUMENT);
  /* Null handles give nothing, and fail where a call can fail. */
  CHECK(varez_fpart_count(NULL) == 0 && varez_fpart_at(NULL, 0) == NULL);
  /* A null handle gives a null text, while the new document above gave an empty one, so a host can
     tell no object from nothing to report. Numbers have no such difference: both cases give 0. */
  CHECK(varez_document_version(NULL) == 0 && varez_document_errmsg(NULL) == NULL);
  CHECK(varez_document_backup_path(NULL) == NULL && varez_document_error_line(NULL) == 0);
  CHECK(varez_fpart_name(NULL) == NULL && varez_fpart_cell(NULL) == NULL);
  CHECK(varez_fpart_path(NULL) == NULL && varez_fpart_hint(NULL) == NULL);
  CHECK(varez_fpart_supports_alternate(NULL) == 0 && varez_libpart_count(NULL) == 0);
  CHECK(varez_libpart_at(NULL, 0) == NULL && varez_fpart_selected(NULL) == NULL);
  CHECK(varez_libpart_name(NULL) == NULL && varez_libpart_path(NULL) == NULL);
  CHECK(varez_libpart_generic_path(NULL) == NULL && varez_libpart_vendor(NULL) == NULL);
  CHECK(varez_libpart_series(NULL) == NULL && varez_libpart_subseries(NULL) == NULL);
  CHECK(varez_libpart_is_selected(NULL) == 0 && varez_libpart_is_user(NULL) == 0);
  CHECK(varez_libpart_is_obsolete(NULL) == 0);
  CHECK_STATUS(varez_document_read(NULL, board_map), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_document_write(NULL, In("x.map"), 0), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_fpart_set_path(NULL, "p"), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_libpart_set_selected(NULL, 1), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_fpart_rename(NULL, "n", NULL), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_libpart_rename(NULL, "n"), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_fpart_add_libpart(NULL, "n", NULL, NULL, 0, 0, 0, NULL),
               VAREZ_ERR_INVALID_ARGUMENT);
  varez_document_free(doc);
  /* There is no result to check; a crash would be the failure. */
  varez_document_free(NULL);
}

/* Walks the loaded board map by index, then finds the same records by name and expects identical
   handles. The expected values are the content of the board map, so a change to that file has to
   be matched here. */
static void TestReadAndWalk(void) {
  varez_document* doc = ReadBoard();
  /* Taken before the count is checked. An index out of range gives null and the getters accept
     null, so a failed read ends in failed checks and the scenario still runs to its end. */
  varez_fpart* cap = varez_fpart_at(doc, 0);
  varez_fpart* diode = varez_fpart_at(doc, 1);
  varez_fpart* found = NULL;
  varez_libpart* a = varez_libpart_at(cap, 0);
  varez_libpart* b = varez_libpart_at(cap, 1);
  varez_libpart* part = NULL;
  current_test = "read and walk";
  /* The index just behind the last gives null, so a host may also walk until null without asking
     for the count. */
  CHECK(varez_fpart_count(doc) == 2 && varez_fpart_at(doc, 2) == NULL);
  CHECK(varez_document_version(doc) == 7 && varez_document_read_problems(doc) == 0);
  CHECK_STR(varez_fpart_name(cap), "CAP_100N");
  CHECK_STR(varez_fpart_cell(cap), "SMD0603");
  /* Compared as written, backslashes included. A factory part's path is not turned to the system's
     delimiter, unlike the library part paths, which go through Slashed. */
  CHECK_STR(varez_fpart_path(cap), "C:\\lib\\fp\\cap.fp");
  CHECK_STR(varez_fpart_hint(cap), "");
  CHECK(varez_fpart_supports_alternate(cap) == 0);
  CHECK(varez_libpart_count(cap) == 2 && varez_libpart_at(cap, 2) == NULL);
  CHECK_STR(varez_libpart_name(a), "CAP_100N_A");
  CHECK_STR(varez_libpart_subseries(a), "X7R");
  CHECK_STR(Slashed(varez_libpart_generic_path(a)), "C:/lib/gen/cap100n");
  CHECK_STR(varez_libpart_vendor(a), "K12");
  CHECK_STR(varez_libpart_path(a), "");
  CHECK_STR(varez_libpart_series(a), "");
  CHECK(varez_libpart_is_selected(a) == 1 && varez_libpart_is_user(a) == 0);
  CHECK(varez_libpart_is_obsolete(a) == 0);
  CHECK_STR(varez_libpart_name(b), "CAP_100N_B");
  CHECK_STR(Slashed(varez_libpart_path(b)), "C:/lib/parts/capb");
  CHECK(varez_libpart_is_selected(b) == 0 && varez_libpart_is_user(b) == 1);
  CHECK(varez_fpart_selected(cap) == a);
  CHECK_STR(varez_fpart_name(diode), "DIODE_1");
  /* A part without a cell has an empty cell name, not a null one; null is kept for a null handle. */
  CHECK_STR(varez_fpart_cell(diode), "");
  CHECK(varez_libpart_count(diode) == 1 && varez_fpart_selected(diode) == NULL);
  CHECK(varez_libpart_is_obsolete(varez_libpart_at(diode, 0)) == 1);

  /* Lookup, byte for byte. */
  CHECK_STATUS(varez_document_find(doc, "CAP_100N", "SMD0603", &found), VAREZ_OK);
  CHECK(found == cap);
  CHECK_STATUS(varez_document_find(doc, "DIODE_1", NULL, &found), VAREZ_OK);
  CHECK(found == diode);
  /* The cell belongs to the identity. A null cell means the part without one, not any cell, so
     DIODE_1 is found this way and CAP_100N, which has a cell, is not. */
  CHECK_STATUS(varez_document_find(doc, "CAP_100N", NULL, &found), VAREZ_ERR_NOT_FOUND);
  /* The variable held the diode from the call before, so this shows that a failed lookup clears
     its result and leaves no stale handle behind. */
  CHECK(found == NULL);
  CHECK_STR(varez_document_errmsg(doc), "no factory part \"CAP_100N\"");
  CHECK_STR(varez_last_error(), "no factory part \"CAP_100N\"");
  /* Differs from the stored name only in case, which is enough to miss it. */
  CHECK_STATUS(varez_document_find(doc, "cap_100n", "SMD0603", &found), VAREZ_ERR_NOT_FOUND);
  CHECK_HAS(varez_document_errmsg(doc), "\"cap_100n\" cell \"SMD0603\"");
  CHECK_STATUS(varez_document_find(doc, NULL, NULL, &found), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_document_find(doc, "DIODE_1", NULL, NULL), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_document_find(NULL, "DIODE_1", NULL, &found), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_fpart_find_libpart(cap, "CAP_100N_B", &part), VAREZ_OK);
  CHECK(part == b);
  CHECK_STATUS(varez_fpart_find_libpart(cap, "CAP_100N_C", &part), VAREZ_ERR_NOT_FOUND);
  CHECK(part == NULL);
  /* The call was given only a factory part, yet its message is found in the document that holds
     the part. */
  CHECK_STR(varez_document_errmsg(doc),
            "factory part \"CAP_100N\" cell \"SMD0603\" has no library part \"CAP_100N_C\"");
  CHECK_STATUS(varez_fpart_find_libpart(cap, NULL, &part), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_fpart_find_libpart(cap, "CAP_100N_B", NULL), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_fpart_find_libpart(NULL, "CAP_100N_B", &part), VAREZ_ERR_INVALID_ARGUMENT);
  varez_document_free(doc);
}

/* Tries one bad file after another on a document that is already loaded. After each failure the
   old content and a handle taken beforehand must still be there, so a read may replace the
   document only once it has succeeded. */
static void TestReadFailures(void) {
  static const struct {
    const char* name;
    const char* text; /* NULL: no file */
    varez_status status;
    /* Counted from 1. 0 stands for a failure that belongs to no line, such as a file that does not
       open. */
    uint32_t line;
    /* A part of the expected message. The path in front of it depends on the work directory and is
       checked separately. */
    const char* message;
  } cases[] = {
      {"missing.map", NULL, VAREZ_ERR_IO, 0, "missing.map: "},
      {"malformed.map", "Version: 1\n\nFPT: \"A\" \"B\"\n", VAREZ_ERR_NOT_MAPPING, 3,
       "malformed.map:3: \"FPT:\" needs exactly one value"},
      {"unclosed.map", "Version: 1\n\nFPT: \"A\nQVP: \"L\" \"S\" T F F\n\n", VAREZ_ERR_NOT_MAPPING,
       3, "unclosed.map:3: "},
  };
  varez_document* doc = ReadBoard();
  varez_fpart* cap = varez_fpart_at(doc, 0);
  size_t i;
  current_test = "read failures";
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const char* path = In(cases[i].name);
    if (cases[i].text != NULL) {
      WriteText(path, cases[i].text);
    } else {
      /* An earlier run may have left a file of this name. The result is ignored, since usually
         there is nothing to remove. */
      remove(path);
    }
    CHECK_STATUS(varez_document_read(doc, path), cases[i].status);
    CHECK(varez_document_error_line(doc) == cases[i].line);
    CHECK_HAS(varez_document_errmsg(doc), path);
    CHECK_HAS(varez_document_errmsg(doc), cases[i].message);
    CHECK_STR(varez_last_error(), varez_document_errmsg(doc));
    /* Unchanged, its handles still valid. */
    CHECK(varez_fpart_count(doc) == 2 && varez_document_version(doc) == 7);
    CHECK_STR(varez_fpart_name(cap), "CAP_100N");
  }
  CHECK_STATUS(varez_document_read(doc, work_dir), VAREZ_ERR_IO);
  CHECK_HAS(varez_document_errmsg(doc), work_dir);
  CHECK_STATUS(varez_document_read(doc, NULL), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_document_read(doc, ""), VAREZ_ERR_INVALID_ARGUMENT);
  /* The last case of the loop had set the line to 3. The failures after it lie outside any file's
     text, so the old number must not remain. */
  CHECK(varez_document_error_line(doc) == 0);
  CHECK(varez_fpart_count(doc) == 2);
  varez_document_free(doc);
}

/* Follows the version through a series of writes: 7 as read, then 8, 9 and 10 with the three that
   succeed, and still 10 after those that fail. The version at the start of the file tells which
   write it came from. */
static void TestWritePlain(void) {
  varez_document* doc = ReadBoard();
  varez_document* back = NULL;
  varez_fpart* diode = NULL;
  char bytes[64];
  char backup[1024];
  const char* path = In("plain.map");
  int quoted = -1;
  current_test = "write plain";
  /* A file left by an earlier run would decide the form of a write without flags and would give it
     something to back up, so both checks below need the path to be free. */
  remove(path);
  CHECK_STATUS(varez_document_select(doc, "DIODE_1", NULL, "DIODE_1_STD"), VAREZ_OK);
  /* A new file is plain; no backup is made of nothing. */
  CHECK_STATUS(varez_document_write(doc, path, 0), VAREZ_OK);
  CHECK(varez_document_version(doc) == 8);
  CHECK_STR(varez_document_backup_path(doc), "");
  /* The bytes read carry no terminator, hence memcmp over the 10 characters of "Version: 8". */
  CHECK(ReadFile(path, bytes, 10) == 10 && memcmp(bytes, "Version: 8", 10) == 0);
  CHECK_STATUS(varez_document_contains_quotes(path, &quoted), VAREZ_OK);
  CHECK(quoted == 1);
  CHECK_STATUS(varez_document_new(&back), VAREZ_OK);
  CHECK_STATUS(varez_document_read(back, path), VAREZ_OK);
  CHECK(varez_document_version(back) == 8 && varez_fpart_count(back) == 2);
  /* An empty cell name finds the same part that a null one does. */
  CHECK_STATUS(varez_document_find(back, "DIODE_1", "", &diode), VAREZ_OK);
  CHECK_STR(varez_libpart_name(varez_fpart_selected(diode)), "DIODE_1_STD");

  /* Over the file: the previous text in a kept backup; without the flag, none
   * remains. */
  CHECK_STATUS(varez_document_write(doc, path, VAREZ_WRITE_KEEP_BACKUP), VAREZ_OK);
  /* Copied, because the next write changes what the document reports as its backup, while the file
     still has to be read and removed by this path. */
  snprintf(backup, sizeof backup, "%s", varez_document_backup_path(doc));
  CHECK_HAS(backup, "plain_");
  CHECK_HAS(backup, ".edm");
  /* The backup holds version 8, the text that was replaced, and the file itself version 9. */
  CHECK(ReadFile(backup, bytes, 10) == 10 && memcmp(bytes, "Version: 8", 10) == 0);
  CHECK(ReadFile(path, bytes, 10) == 10 && memcmp(bytes, "Version: 9", 10) == 0);
  remove(backup);
  CHECK_STATUS(varez_document_write(doc, path, VAREZ_WRITE_PLAIN), VAREZ_OK);
  CHECK_STR(varez_document_backup_path(doc), "");
  CHECK(varez_document_version(doc) == 10);

  /* Failures: the file keeps its text, the version its value once the file
   * did not open. */
  CHECK_STATUS(varez_document_write(doc, In("no-such-dir/x.map"), 0), VAREZ_ERR_IO);
  CHECK_HAS(varez_document_errmsg(doc), "cannot write ");
  CHECK_HAS(varez_document_errmsg(doc), "no-such-dir");
  CHECK_HAS(varez_document_errmsg(doc), "; the file keeps its previous content");
  CHECK(varez_document_version(doc) == 10);
  CHECK_STATUS(varez_document_write(doc, work_dir, VAREZ_WRITE_PLAIN), VAREZ_ERR_IO);
  CHECK_HAS(varez_document_errmsg(doc), "target ");
  /* Without a form asked for, a directory's form cannot be told: named once. */
  CHECK_STATUS(varez_document_write(doc, work_dir, 0), VAREZ_ERR_IO);
  CHECK_HAS(varez_document_errmsg(doc), "cannot write ");
  CHECK_HAS(varez_document_errmsg(doc), "is a directory");
  {
    /* Searches on from behind the first occurrence, so the second strstr finds only a repeated
       mention of the directory. If the first search found nothing, the check fails before that
       pointer is used. */
    const char* message = varez_document_errmsg(doc);
    const char* first = strstr(message, work_dir);
    CHECK(first != NULL && strstr(first + strlen(work_dir), work_dir) == NULL);
  }
  CHECK_STATUS(varez_document_write(doc, path, VAREZ_WRITE_PLAIN | VAREZ_WRITE_ENCRYPTED),
               VAREZ_ERR_INVALID_ARGUMENT);
  /* A bit that no flag uses is refused and named in the message, not ignored. */
  CHECK_STATUS(varez_document_write(doc, path, 0x10), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_HAS(varez_document_errmsg(doc), "unknown write flags 0x10");
  CHECK_STATUS(varez_document_write(doc, NULL, 0), VAREZ_ERR_INVALID_ARGUMENT);
  /* Makes sure that the encrypted write below has no key to use, whatever was configured before. */
  varez_clear_keys();
  CHECK(varez_has_write_key() == 0);
  CHECK_STATUS(varez_document_write(doc, path, VAREZ_WRITE_ENCRYPTED), VAREZ_ERR_NO_KEY);
  CHECK_HAS(varez_document_errmsg(doc), "no write key");
  /* The file still starts with version 10, so neither the refused flags nor the missing key has
     touched it. */
  CHECK(ReadFile(path, bytes, 11) == 11 && memcmp(bytes, "Version: 10", 11) == 0);
  varez_document_free(back);
  varez_document_free(doc);
}

/* The key names and identifiers that a walk met. */
struct KeyWalk {
  int calls;
  /* The call number at which the callback ends the walk. 0 lets it run to the end, because calls
     is at least 1 when the two are compared. */
  int stop_after;
  /* Each name followed by a semicolon, in the order met. It has to start out empty, which the
     memset before a walk provides, since the callback only appends. */
  char names[128];
  char first_id[VAREZ_KEY_ID_HEX_SIZE];
};

/* Records a key and tells the library whether to go on: 0 continues, anything else ends the walk. */
static int VAREZ_CALL CollectKey(void* context, const char* name, const char* key_id_hex) {
  struct KeyWalk* walk = (struct KeyWalk*)context;
  /* The comparison sees the count from before this call, so only the first key's identifier is
     kept. From here on calls includes the present one, as the return value needs. */
  if (walk->calls++ == 0) snprintf(walk->first_id, sizeof walk->first_id, "%s", key_id_hex);
  strcat(walk->names, name);
  strcat(walk->names, ";");
  return walk->calls == walk->stop_after;
}

/* Takes the keys through their two sources, those added by the host and those of a key file, and
   shows how one replaces the other. Keys belong to the process and not to a document, so the
   scenario clears them at its start and again at its end. */
static void TestKeys(void) {
  /* The identifier is made from the name alone, as the call takes no key bytes. It is 32 bytes
     written as 64 hex digits. */
  static const char kAbc[] = "8655bf2067f09bb5317ab37f8a7a62b96e507e5bcd5eae39cac7e32b028dd81a";
  char id[VAREZ_KEY_ID_HEX_SIZE];
  struct KeyWalk walk;
  const char* bad_keys = In("bad.keys");
  current_test = "keys";
  CHECK_STATUS(varez_key_id_hex("abc", id, sizeof id), VAREZ_OK);
  CHECK_STR(id, kAbc);
  /* One byte short of the digits and their terminator. The call refuses such a buffer and does not
     cut the text. */
  CHECK_STATUS(varez_key_id_hex("abc", id, sizeof id - 1), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_key_id_hex(NULL, id, sizeof id), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_key_id_hex("abc", NULL, sizeof id), VAREZ_ERR_INVALID_ARGUMENT);

  varez_clear_keys();
  memset(&walk, 0, sizeof walk);
  CHECK_STATUS(varez_each_key(CollectKey, &walk), VAREZ_OK);
  CHECK(walk.calls == 0);
  CHECK_STATUS(varez_add_key("capi-one", kKey, sizeof kKey), VAREZ_OK);
  CHECK_STATUS(varez_add_key("capi-two", kOtherKey, sizeof kOtherKey), VAREZ_OK);
  CHECK(varez_has_write_key() == 1);
  memset(&walk, 0, sizeof walk);
  CHECK_STATUS(varez_each_key(CollectKey, &walk), VAREZ_OK);
  CHECK(walk.calls == 2);
  CHECK_STR(walk.names, "capi-one;capi-two;");
  CHECK_STATUS(varez_key_id_hex("capi-one", id, sizeof id), VAREZ_OK);
  CHECK_STR(walk.first_id, id);
  memset(&walk, 0, sizeof walk);
  walk.stop_after = 1;
  CHECK_STATUS(varez_each_key(CollectKey, &walk), VAREZ_OK);
  CHECK(walk.calls == 1);
  /* No callback is allowed even while there are keys to walk. */
  CHECK_STATUS(varez_each_key(NULL, NULL), VAREZ_OK);

  /* The name alone decides: other key bytes under the same name are refused and do not replace the
     key. */
  CHECK_STATUS(varez_add_key("capi-one", kOtherKey, sizeof kOtherKey), VAREZ_ERR_EXISTS);
  CHECK_STR(varez_last_error(), "a key named \"capi-one\" was added already");
  CHECK_STATUS(varez_add_key("capi-three", kKey, 15), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_add_key("capi three", kKey, sizeof kKey), VAREZ_ERR_BAD_VALUE);
  CHECK_STATUS(varez_add_key("", kKey, sizeof kKey), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_add_key(NULL, kKey, sizeof kKey), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_add_key("capi-three", NULL, sizeof kKey), VAREZ_ERR_INVALID_ARGUMENT);

  /* A key file replaces the added keys. */
  CHECK_STATUS(varez_use_key_file(example_keys), VAREZ_OK);
  memset(&walk, 0, sizeof walk);
  CHECK_STATUS(varez_each_key(CollectKey, &walk), VAREZ_OK);
  CHECK_STR(walk.names, "example-do-not-use;");
  CHECK_STATUS(varez_use_key_file(In("missing.keys")), VAREZ_ERR_IO);
  CHECK_HAS(varez_last_error(), "missing.keys");
  /* The example key is gone too. A key file that cannot be read does not fall back on the keys
     configured before it. */
  CHECK(varez_has_write_key() == 0);
  WriteText(bad_keys, "capi 0011\n");
  CHECK_STATUS(varez_use_key_file(bad_keys), VAREZ_ERR_KEY_FILE);
  CHECK_HAS(varez_last_error(), "bad.keys:1: ");
  /* The broken file stays the configured source, so a walk reports it again and does not pass for
     one over no keys. */
  CHECK_STATUS(varez_each_key(CollectKey, &walk), VAREZ_ERR_KEY_FILE);
  CHECK_STATUS(varez_use_key_file(NULL), VAREZ_ERR_INVALID_ARGUMENT);
  /* Added keys start afresh after a key file. */
  CHECK_STATUS(varez_add_key("capi-two", kOtherKey, sizeof kOtherKey), VAREZ_OK);
  memset(&walk, 0, sizeof walk);
  CHECK_STATUS(varez_each_key(CollectKey, &walk), VAREZ_OK);
  /* capi-two was also added before the key files. Had those keys come back, adding it again would
     have failed with VAREZ_ERR_EXISTS and capi-one would be listed here. */
  CHECK_STR(walk.names, "capi-two;");
  varez_clear_keys();
  CHECK(varez_has_write_key() == 0);
}

/* Writes and reads one file under changing keys: the right one, another of the same name, none,
   and the example key. Between these it damages copies of the file and shows that a failed read
   leaves the document and its integrity as they were. The versions run on as in the plain case:
   read as 7, written as 8 and 9, later as 10 and 11. */
static void TestEncrypted(void) {
  /* What an encrypted file is expected to start with. The 32 bytes of the key's identifier follow,
     from offset 8 to 39. */
  static const unsigned char kHeader[8] = {1, 0, 0, 0, 1, 0, 0, 0};
  varez_document* doc = ReadBoard();
  varez_document* back = NULL;
  const char* path = In("encrypted.map");
  const char* damaged = In("damaged.map");
  /* Has to hold the whole encrypted file, because the damaged copies are written from it. A file
     cut short here would be damaged in more ways than meant. */
  char bytes[4096];
  char id[VAREZ_KEY_ID_HEX_SIZE];
  char header_id[VAREZ_KEY_ID_HEX_SIZE];
  size_t size, i;
  int quoted = -1;
  current_test = "encrypted";
  remove(path);
  varez_clear_keys();
  CHECK_STATUS(varez_add_key("capi-key", kKey, sizeof kKey), VAREZ_OK);
  CHECK_STATUS(varez_document_write(doc, path, VAREZ_WRITE_ENCRYPTED), VAREZ_OK);
  size = ReadFile(path, bytes, sizeof bytes);
  CHECK(size > 56 && memcmp(bytes, kHeader, 8) == 0);
  /* The header carries the key's identifier. */
  for (i = 0; i < 32; ++i) sprintf(header_id + 2 * i, "%02x", (unsigned char)bytes[8 + i]);
  CHECK_STATUS(varez_key_id_hex("capi-key", id, sizeof id), VAREZ_OK);
  /* The cast in the loop above matters for this comparison: where char is signed, a byte such as
     0x86 would print as ffffff86 and run past its two digits. */
  CHECK_STR(header_id, id);
  /* Written again without a form: it stays encrypted. */
  CHECK_STATUS(varez_document_write(doc, path, 0), VAREZ_OK);
  CHECK(ReadFile(path, bytes, sizeof bytes) > 56 && memcmp(bytes, kHeader, 8) == 0);
  CHECK_STATUS(varez_document_contains_quotes(path, &quoted), VAREZ_OK);
  CHECK(quoted == 1);
  CHECK_STATUS(varez_document_new(&back), VAREZ_OK);
  CHECK(varez_document_integrity(back) == VAREZ_INTEGRITY_NOT_ENCRYPTED);
  CHECK_STATUS(varez_document_read(back, path), VAREZ_OK);
  CHECK(varez_fpart_count(back) == 2 && varez_document_version(back) == 9);
  CHECK(varez_document_integrity(back) == VAREZ_INTEGRITY_VERIFIED);

  /* A damaged copy under the right key. */
  size = ReadFile(path, bytes, sizeof bytes);
  /* Flips a single bit near the end of the file, leaving the header with the key's identifier as
     it was. */
  bytes[size - 20] ^= 0x40;
  WriteFile(damaged, bytes, size);
  CHECK_STATUS(varez_document_read(back, damaged), VAREZ_ERR_WRONG_KEY);
  CHECK_HAS(varez_document_errmsg(back), damaged);
  /* Still the state of the last read that succeeded; the failed one does not overwrite it. */
  CHECK(varez_document_integrity(back) == VAREZ_INTEGRITY_VERIFIED);
  /* A change inside the text: it decrypts, and its record tells. */
  bytes[size - 20] ^= 0x40;
  /* The line above flipped the first bit a second time, which restores it, so this is the only
     change in the copy. */
  bytes[60] ^= 0x01;
  WriteFile(damaged, bytes, size);
  CHECK_STATUS(varez_document_read(back, damaged), VAREZ_ERR_WRONG_KEY);
  CHECK_HAS(varez_document_errmsg(back), "integrity check failed");
  /* The intact beginning of the file would still name a known key; with only 60 bytes left, the
     read must fail all the same. */
  WriteFile(damaged, bytes, 60);
  CHECK_STATUS(varez_document_read(back, damaged), VAREZ_ERR_WRONG_KEY);
  CHECK_STATUS(varez_check_file(damaged, NULL, NULL), VAREZ_ERR_WRONG_KEY);

  /* Another key of the same name; then no key at all. */
  varez_clear_keys();
  /* The identifier comes from the name, so the file still finds a key. It is the wrong one, which
     is a different status from having none, as after the next clearing. */
  CHECK_STATUS(varez_add_key("capi-key", kOtherKey, sizeof kOtherKey), VAREZ_OK);
  CHECK_STATUS(varez_document_read(back, path), VAREZ_ERR_WRONG_KEY);
  CHECK_HAS(varez_document_errmsg(back), "capi-key");
  /* The records have to be decrypted before anyone can look for quotes, so this call fails with
     the same statuses as a read. */
  CHECK_STATUS(varez_document_contains_quotes(path, &quoted), VAREZ_ERR_WRONG_KEY);
  varez_clear_keys();
  CHECK_STATUS(varez_document_read(back, path), VAREZ_ERR_NO_KEY);
  CHECK_HAS(varez_document_errmsg(back), "not configured");
  CHECK_STATUS(varez_document_contains_quotes(path, &quoted), VAREZ_ERR_NO_KEY);
  CHECK_STATUS(varez_check_file(path, NULL, NULL), VAREZ_ERR_NO_KEY);
  /* The document that failed to read is as it was. */
  CHECK(varez_fpart_count(back) == 2 && varez_document_version(back) == 9);

  /* The published example key, from its key file. */
  CHECK_STATUS(varez_use_key_file(example_keys), VAREZ_OK);
  /* The file in place was written with a key that is no longer configured. As the form is given by
     the flag, it can be replaced all the same. */
  CHECK_STATUS(varez_document_write(doc, path, VAREZ_WRITE_ENCRYPTED), VAREZ_OK);
  CHECK_STATUS(varez_document_read(back, path), VAREZ_OK);
  CHECK(varez_document_version(back) == 10);
  /* Written plain on request. */
  CHECK_STATUS(varez_document_write(back, path, VAREZ_WRITE_PLAIN), VAREZ_OK);
  CHECK(ReadFile(path, bytes, 11) == 11 && memcmp(bytes, "Version: 11", 11) == 0);
  CHECK_STATUS(varez_document_read(back, path), VAREZ_OK);
  CHECK(varez_document_integrity(back) == VAREZ_INTEGRITY_NOT_ENCRYPTED);
  varez_clear_keys();

  /* A file of an older writer, without an integrity record, still reads. */
  CHECK_STATUS(varez_add_key("mapfile-test", kCountingKey, sizeof kCountingKey), VAREZ_OK);
  CHECK_STATUS(varez_document_read(back, older_writer_map), VAREZ_OK);
  /* A state of its own: the read succeeds, but nothing in the file could confirm its content. A
     host can tell this from a verified file and from a plain one. */
  CHECK(varez_document_integrity(back) == VAREZ_INTEGRITY_NO_RECORD);
  CHECK(varez_fpart_count(back) == varez_fpart_count(doc) &&
        varez_document_read_problems(back) == 0);
  /* The name given to the key above matters as much as its bytes, since a file names its key by
     the identifier made from that name. */
  varez_clear_keys();
  varez_document_free(back);
  varez_document_free(doc);
}

/* Setters and getters of one text field of a factory part or library part. */
typedef varez_status(VAREZ_CALL* FactorySetter)(varez_fpart*, const char*);
/* The text belongs to the record and is changed in place, so TestFieldLimits fetches the pointer
   once and reads later values through it. */
typedef const char*(VAREZ_CALL* FactoryGetter)(const varez_fpart*);
typedef varez_status(VAREZ_CALL* LibrarySetter)(varez_libpart*, const char*);
typedef const char*(VAREZ_CALL* LibraryGetter)(const varez_libpart*);

/* Sets text at the limit and one byte beyond it in every field, and expects refusal, not cutting,
   with the old value kept. Names are checked through adding, finding and renaming; the other
   fields go through two tables, so a new setter needs only a new row. */
static void TestFieldLimits(void) {
  static const struct {
    FactorySetter set;
    FactoryGetter get;
    /* The longest text in bytes, without its terminator. */
    size_t max;
  } factory_fields[] = {{varez_fpart_set_path, varez_fpart_path, VAREZ_PATH_MAX},
                        {varez_fpart_set_hint, varez_fpart_hint, VAREZ_NAME_MAX}};
  static const struct {
    LibrarySetter set;
    LibraryGetter get;
    size_t max;
  } library_fields[] = {
      {varez_libpart_set_path, varez_libpart_path, VAREZ_PATH_MAX},
      {varez_libpart_set_generic_path, varez_libpart_generic_path, VAREZ_PATH_MAX},
      {varez_libpart_set_vendor, varez_libpart_vendor, VAREZ_NAME_MAX},
      {varez_libpart_set_series, varez_libpart_series, VAREZ_NAME_MAX},
      {varez_libpart_set_subseries, varez_libpart_subseries, VAREZ_NAME_MAX}};
  char longest_name[VAREZ_NAME_MAX + 1];
  /* Room for one byte over the limit and the terminator. One byte less would make snprintf cut the
     text to a permitted length, and the refusals would go untested. */
  char too_long_name[VAREZ_NAME_MAX + 2];
  varez_document* doc = NULL;
  varez_fpart* fp = NULL;
  varez_libpart* lp = NULL;
  size_t i;
  current_test = "field limits";
  /* Copied out of Repeat's rotating buffers, which the many calls below use again. */
  snprintf(longest_name, sizeof longest_name, "%s", Repeat("n", VAREZ_NAME_MAX));
  snprintf(too_long_name, sizeof too_long_name, "%s", Repeat("n", VAREZ_NAME_MAX + 1));
  CHECK_STATUS(varez_document_new(&doc), VAREZ_OK);
  /* Names and cell names at the limit are taken whole, one byte more is
   * refused, not cut. */
  CHECK_STATUS(varez_document_add_fpart(doc, longest_name, longest_name, Repeat("p", 511),
                                        Repeat("h", 99), 1, &fp),
               VAREZ_OK);
  CHECK_STR(varez_fpart_name(fp), longest_name);
  CHECK_STR(varez_fpart_cell(fp), longest_name);
  CHECK(strlen(varez_fpart_path(fp)) == 511 && strlen(varez_fpart_hint(fp)) == 99);
  CHECK(varez_fpart_supports_alternate(fp) == 1);
  CHECK_STATUS(varez_document_add_fpart(doc, too_long_name, NULL, NULL, NULL, 0, NULL),
               VAREZ_ERR_TOO_LONG);
  /* The message gives both the limit and the length found, here 99 and 100. */
  CHECK_STR(varez_last_error(),
            "the name is longer than 99 bytes, which a mapping file cannot carry (it has 100)");
  CHECK_STATUS(varez_document_add_fpart(doc, "x", too_long_name, NULL, NULL, 0, NULL),
               VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_document_add_fpart(doc, "x", NULL, Repeat("p", 512), NULL, 0, NULL),
               VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_document_add_fpart(doc, "x", NULL, NULL, Repeat("h", 100), 0, NULL),
               VAREZ_ERR_TOO_LONG);
  /* A name that no record can hold is reported as too long, not as missing. The next line looks
     the part up again, so that fp does not depend on what this failure left in it. */
  CHECK_STATUS(varez_document_find(doc, longest_name, too_long_name, &fp), VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_document_find(doc, longest_name, longest_name, &fp), VAREZ_OK);
  /* None of the refused additions left a partly filled part behind. */
  CHECK(varez_fpart_count(doc) == 1);
  CHECK_STATUS(
      varez_fpart_add_libpart(fp, longest_name, Repeat("p", 511), longest_name, 1, 0, 0, &lp),
      VAREZ_OK);
  CHECK_STR(varez_libpart_name(lp), longest_name);
  CHECK_STATUS(varez_fpart_add_libpart(fp, too_long_name, NULL, NULL, 0, 0, 0, NULL),
               VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_fpart_add_libpart(fp, "y", Repeat("p", 512), NULL, 0, 0, 0, NULL),
               VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_fpart_add_libpart(fp, "y", NULL, too_long_name, 0, 0, 0, NULL),
               VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_fpart_find_libpart(fp, too_long_name, &lp), VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_fpart_rename(fp, too_long_name, NULL), VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_fpart_rename(fp, "x", too_long_name), VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_fpart_find_libpart(fp, longest_name, &lp), VAREZ_OK);
  CHECK_STATUS(varez_libpart_rename(lp, too_long_name), VAREZ_ERR_TOO_LONG);
  CHECK_STR(varez_libpart_name(lp), longest_name);
  CHECK(varez_libpart_count(fp) == 1);

  for (i = 0; i < sizeof factory_fields / sizeof factory_fields[0]; ++i) {
    char longest[VAREZ_PATH_MAX + 1];
    /* Fetched before any value is set. The checks that read through it also show that a setter
       writes into the record's own storage and does not move the text. */
    const char* field = factory_fields[i].get(fp);
    snprintf(longest, sizeof longest, "%s", Repeat("v", factory_fields[i].max));
    /* A tab is accepted, while the line breaks tried below are refused, since a mapping file is
       made of lines. */
    CHECK_STATUS(factory_fields[i].set(fp, "a\tb"), VAREZ_OK);
    CHECK_STR(field, "a\tb");
    CHECK_STATUS(factory_fields[i].set(fp, longest), VAREZ_OK);
    CHECK_STR(field, longest);
    CHECK_STATUS(factory_fields[i].set(fp, Repeat("v", factory_fields[i].max + 1)),
                 VAREZ_ERR_TOO_LONG);
    CHECK_STATUS(factory_fields[i].set(fp, "a\nb"), VAREZ_ERR_BAD_VALUE);
    CHECK_STATUS(factory_fields[i].set(fp, "a\rb"), VAREZ_ERR_BAD_VALUE);
    CHECK_HAS(varez_document_errmsg(doc), "control byte 0x0d");
    /* Neither the text that was too long nor those with a line break replaced the value. */
    CHECK_STR(factory_fields[i].get(fp), longest);
    CHECK_STATUS(factory_fields[i].set(fp, NULL), VAREZ_OK);
    CHECK_STR(field, "");
  }
  for (i = 0; i < sizeof library_fields / sizeof library_fields[0]; ++i) {
    /* Sized for the path fields, the longer of the two limits, so that the name fields fit as
       well. */
    char longest[VAREZ_PATH_MAX + 1];
    const char* field = library_fields[i].get(lp);
    snprintf(longest, sizeof longest, "%s", Repeat("v", library_fields[i].max));
    CHECK_STATUS(library_fields[i].set(lp, longest), VAREZ_OK);
    CHECK_STR(field, longest);
    CHECK_STATUS(library_fields[i].set(lp, Repeat("v", library_fields[i].max + 1)),
                 VAREZ_ERR_TOO_LONG);
    /* The delete character counts as a control byte although it lies above the printable ones.
       Bytes from 0x80 on must pass, as TestUtf8 needs them. */
    CHECK_STATUS(library_fields[i].set(lp, "\x7f"), VAREZ_ERR_BAD_VALUE);
    CHECK_STR(library_fields[i].get(lp), longest);
    CHECK_STATUS(library_fields[i].set(lp, NULL), VAREZ_OK);
    CHECK_STR(field, "");
    CHECK_STATUS(library_fields[i].set(NULL, "x"), VAREZ_ERR_INVALID_ARGUMENT);
  }
  /* The flags. */
  CHECK_STATUS(varez_fpart_set_supports_alternate(fp, 0), VAREZ_OK);
  CHECK(varez_fpart_supports_alternate(fp) == 0);
  CHECK_STATUS(varez_fpart_set_supports_alternate(NULL, 1), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_libpart_set_selected(lp, 0), VAREZ_OK);
  /* Any value but 0 sets the flag, and the getter gives back exactly 1. */
  CHECK_STATUS(varez_libpart_set_user(lp, 7), VAREZ_OK);
  CHECK_STATUS(varez_libpart_set_obsolete(lp, 1), VAREZ_OK);
  CHECK(varez_libpart_is_selected(lp) == 0 && varez_libpart_is_user(lp) == 1);
  CHECK(varez_libpart_is_obsolete(lp) == 1 && varez_fpart_selected(fp) == NULL);
  CHECK_STATUS(varez_libpart_set_user(NULL, 1), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_libpart_set_obsolete(NULL, 1), VAREZ_ERR_INVALID_ARGUMENT);
  varez_document_free(doc);
}

/* Shows that limits count bytes and not characters, and that names, paths and the file's own name
   survive a write and a read when they hold letters beyond ASCII. */
static void TestUtf8(void) {
  /* 49 two-byte letters and one more byte: 99 bytes; one letter more: 101. */
  const char* fits = Repeat("\xc3\xa9", 49);
  char name[128];
  const char* path = In("Z\xc3\xa4hlerst\xc3\xa4nde-\xce\xa9.map");
  varez_document* doc = NULL;
  varez_document* back = NULL;
  varez_fpart* fp = NULL;
  varez_libpart* lp = NULL;
  current_test = "UTF-8";
  /* 49 letters of two bytes and one of a single byte: 2 * 49 + 1 = 99. The copy also frees the
     text from Repeat's buffer, which is used again below. */
  snprintf(name, sizeof name, "%sa", fits);
  CHECK(strlen(name) == VAREZ_NAME_MAX);
  CHECK_STATUS(varez_document_new(&doc), VAREZ_OK);
  CHECK_STATUS(
      varez_document_add_fpart(doc, "Widerstand_\xce\xa9", "Geh\xc3\xa4use", NULL, NULL, 0, &fp),
      VAREZ_OK);
  /* The path is split before the F because a hex escape takes in as many hex digits as follow.
     Written together, the F would be read as part of the escape before it. */
  CHECK_STATUS(varez_fpart_add_libpart(fp, name,
                                       "C:\\Bibliothek\\\xc2\xb5"
                                       "F",
                                       NULL, 1, 0, 0, &lp),
               VAREZ_OK);
  /* 50 letters, but 100 bytes, so one over the limit. */
  CHECK_STATUS(varez_fpart_add_libpart(fp, Repeat("\xc3\xa9", 50), NULL, NULL, 0, 0, 0, NULL),
               VAREZ_ERR_TOO_LONG);
  CHECK_STATUS(varez_document_write(doc, path, 0), VAREZ_OK);
  CHECK_STATUS(varez_document_new(&back), VAREZ_OK);
  CHECK_STATUS(varez_document_read(back, path), VAREZ_OK);
  CHECK_STATUS(varez_document_find(back, "Widerstand_\xce\xa9", "Geh\xc3\xa4use", &fp), VAREZ_OK);
  CHECK_STATUS(varez_fpart_find_libpart(fp, name, &lp), VAREZ_OK);
  CHECK(varez_libpart_is_selected(lp) == 1);
  CHECK_STR(Slashed(varez_libpart_path(lp)),
            "C:/Bibliothek/\xc2\xb5"
            "F");
  varez_document_free(back);
  varez_document_free(doc);
}

/* Selects, adds, removes and renames in one document, then writes it and compares what is read
   back. The steps build on each other: each addition that is not meant for the file is removed
   again, and the final checks rely on the selections made on the way. */
static void TestChanges(void) {
  varez_document* doc = ReadBoard();
  varez_document* back = NULL;
  varez_fpart* cap = varez_fpart_at(doc, 0);
  varez_fpart* diode = varez_fpart_at(doc, 1);
  varez_fpart* added = NULL;
  varez_fpart* found = NULL;
  varez_libpart* a = varez_libpart_at(cap, 0);
  varez_libpart* b = varez_libpart_at(cap, 1);
  varez_libpart* lp = NULL;
  const char* path = In("changed.map");
  current_test = "changes";

  /* Selection: one part, none, and nothing changed for names not there. */
  CHECK_STATUS(varez_document_select(doc, "CAP_100N", "SMD0603", "CAP_100N_B"), VAREZ_OK);
  CHECK(varez_libpart_is_selected(a) == 0 && varez_libpart_is_selected(b) == 1);
  /* The missing name must be noticed before the old mark is cleared, or the factory part would end
     up with nothing selected. */
  CHECK_STATUS(varez_document_select(doc, "CAP_100N", "SMD0603", "CAP_100N_X"),
               VAREZ_ERR_NOT_FOUND);
  CHECK_HAS(varez_document_errmsg(doc), "has no library part \"CAP_100N_X\"");
  CHECK(varez_fpart_selected(cap) == b);
  CHECK_STATUS(varez_document_select(doc, "CAP_100N", NULL, "CAP_100N_A"), VAREZ_ERR_NOT_FOUND);
  CHECK(varez_fpart_selected(cap) == b);
  /* No library part name means none is to be selected. Nothing changes this afterwards, so the
     file read back at the end shows this part without a selection. */
  CHECK_STATUS(varez_document_select(doc, "CAP_100N", "SMD0603", NULL), VAREZ_OK);
  CHECK(varez_fpart_selected(cap) == NULL);
  CHECK_STATUS(varez_document_select(doc, NULL, NULL, "x"), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_document_select(doc, "DIODE_1", NULL, "DIODE_1_STD"), VAREZ_OK);

  /* Adding: at the end, an identity only once. */
  CHECK_STATUS(varez_document_add_fpart(doc, "R1", "0805", "C:\\fp\\r.fp", "hint", 1, &added),
               VAREZ_OK);
  CHECK(varez_fpart_count(doc) == 3 && varez_fpart_at(doc, 2) == added);
  CHECK(varez_libpart_count(added) == 0 && varez_fpart_selected(added) == NULL);
  CHECK_STATUS(varez_document_add_fpart(doc, "R1", "0805", NULL, NULL, 0, &found),
               VAREZ_ERR_EXISTS);
  CHECK(found == NULL);
  CHECK_STR(varez_document_errmsg(doc),
            "the document holds factory part \"R1\" cell \"0805\" already");
  /* R1 without a cell is another identity than R1 with cell 0805, so the document now holds four
     factory parts. */
  CHECK_STATUS(varez_document_add_fpart(doc, "R1", NULL, NULL, NULL, 0, NULL), VAREZ_OK);
  CHECK_STATUS(varez_document_add_fpart(doc, NULL, NULL, NULL, NULL, 0, NULL),
               VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_document_add_fpart(NULL, "R2", NULL, NULL, NULL, 0, NULL),
               VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_fpart_add_libpart(added, "R1_STD", "C:\\lib\\r", "Thick", 1, 0, 0, &lp),
               VAREZ_OK);
  CHECK(varez_libpart_at(added, 0) == lp && varez_fpart_selected(added) == lp);
  CHECK_STR(varez_libpart_subseries(lp), "Thick");
  /* Added with its selected flag set while R1_STD is selected already; the part that was first is
     still the one reported. */
  CHECK_STATUS(varez_fpart_add_libpart(added, "R1_ALT", NULL, NULL, 1, 1, 0, NULL), VAREZ_OK);
  CHECK(varez_libpart_count(added) == 2 && varez_fpart_selected(added) == lp);
  CHECK_STATUS(varez_fpart_add_libpart(added, "R1_STD", NULL, NULL, 0, 0, 0, &lp),
               VAREZ_ERR_EXISTS);
  /* Held the handle of R1_STD until now, so the failed addition has cleared it. */
  CHECK(lp == NULL);
  CHECK_STATUS(varez_fpart_add_libpart(added, NULL, NULL, NULL, 0, 0, 0, NULL),
               VAREZ_ERR_INVALID_ARGUMENT);

  /* Removing. */
  CHECK_STATUS(varez_fpart_remove_libpart(added, "R1_ALT"), VAREZ_OK);
  CHECK(varez_libpart_count(added) == 1);
  CHECK_STATUS(varez_fpart_remove_libpart(added, "R1_ALT"), VAREZ_ERR_NOT_FOUND);
  CHECK_STATUS(varez_fpart_remove_libpart(added, NULL), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_fpart_remove_libpart(NULL, "x"), VAREZ_ERR_INVALID_ARGUMENT);
  /* Takes out only the R1 without a cell. The one with cell 0805 stays, and the count goes from
     four back to three. */
  CHECK_STATUS(varez_document_remove_fpart(doc, "R1", NULL), VAREZ_OK);
  CHECK(varez_fpart_count(doc) == 3);
  CHECK_STATUS(varez_document_remove_fpart(doc, "R1", NULL), VAREZ_ERR_NOT_FOUND);
  CHECK_STR(varez_document_errmsg(doc), "no factory part \"R1\"");
  CHECK_STATUS(varez_document_remove_fpart(doc, NULL, NULL), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_document_remove_fpart(NULL, "R1", NULL), VAREZ_ERR_INVALID_ARGUMENT);

  /* Renaming keeps places, fields, parts and handles. */
  CHECK_STATUS(varez_fpart_rename(cap, "DIODE_1", NULL), VAREZ_ERR_EXISTS);
  /* The identity it has already is no clash with itself. */
  CHECK_STATUS(varez_fpart_rename(cap, "CAP_100N", "SMD0603"), VAREZ_OK);
  CHECK_STATUS(varez_fpart_rename(cap, "CAP_220N", "SMD0805"), VAREZ_OK);
  CHECK(varez_fpart_at(doc, 0) == cap && varez_libpart_count(cap) == 2);
  CHECK_STR(varez_fpart_name(cap), "CAP_220N");
  CHECK_STR(varez_fpart_cell(cap), "SMD0805");
  CHECK_STR(varez_fpart_path(cap), "C:\\lib\\fp\\cap.fp");
  CHECK_STATUS(varez_document_find(doc, "CAP_220N", "SMD0805", &found), VAREZ_OK);
  CHECK(found == cap);
  /* The old identity is free after the rename. The next two lines prove it by adding a new part
     under it, which is removed again to keep the count at three. */
  CHECK_STATUS(varez_document_find(doc, "CAP_100N", "SMD0603", &found), VAREZ_ERR_NOT_FOUND);
  CHECK_STATUS(varez_document_add_fpart(doc, "CAP_100N", "SMD0603", NULL, NULL, 0, NULL), VAREZ_OK);
  CHECK_STATUS(varez_document_remove_fpart(doc, "CAP_100N", "SMD0603"), VAREZ_OK);
  /* Names of library parts must differ within their factory part, and b has this one. */
  CHECK_STATUS(varez_libpart_rename(a, "CAP_100N_B"), VAREZ_ERR_EXISTS);
  CHECK_STATUS(varez_libpart_rename(a, "CAP_220N_A"), VAREZ_OK);
  CHECK(varez_libpart_at(cap, 0) == a);
  CHECK_STR(varez_libpart_vendor(a), "K12");
  CHECK_STATUS(varez_fpart_find_libpart(cap, "CAP_220N_A", &lp), VAREZ_OK);
  CHECK(lp == a);
  CHECK_STATUS(varez_fpart_find_libpart(cap, "CAP_100N_A", &lp), VAREZ_ERR_NOT_FOUND);
  CHECK_STATUS(varez_fpart_rename(diode, NULL, NULL), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_libpart_rename(a, NULL), VAREZ_ERR_INVALID_ARGUMENT);

  /* What was changed is what a file holds. */
  CHECK_STATUS(varez_document_write(doc, path, VAREZ_WRITE_PLAIN), VAREZ_OK);
  CHECK_STATUS(varez_document_new(&back), VAREZ_OK);
  CHECK_STATUS(varez_document_read(back, path), VAREZ_OK);
  CHECK(varez_fpart_count(back) == 3 && varez_document_read_problems(back) == 0);
  CHECK_STR(varez_fpart_name(varez_fpart_at(back, 0)), "CAP_220N");
  CHECK_STR(varez_libpart_name(varez_libpart_at(varez_fpart_at(back, 0), 0)), "CAP_220N_A");
  /* The selection was taken away near the start of the scenario, and the file must not bring back
     the one of the board map. */
  CHECK(varez_fpart_selected(varez_fpart_at(back, 0)) == NULL);
  CHECK_STR(varez_fpart_name(varez_fpart_at(back, 2)), "R1");
  CHECK_STR(varez_libpart_name(varez_fpart_selected(varez_fpart_at(back, 2))), "R1_STD");
  CHECK_STR(varez_libpart_subseries(varez_fpart_selected(varez_fpart_at(back, 2))), "Thick");
  CHECK_STR(varez_libpart_name(varez_fpart_selected(varez_fpart_at(back, 1))), "DIODE_1_STD");
  varez_document_free(back);
  varez_document_free(doc);
}

/* Keeps handles and text pointers from the start and uses them after every kind of change that
   must leave them valid. Only a successful read of the document ends them, which comes last. Under
   a memory checker, a record that was moved or freed too early shows up as a bad access. */
static void TestBorrowedHandles(void) {
  varez_document* doc = ReadBoard();
  varez_fpart* diode = varez_fpart_at(doc, 1);
  varez_libpart* standard = varez_libpart_at(diode, 0);
  const char* diode_name = varez_fpart_name(diode);
  const char* standard_path = varez_libpart_path(standard);
  const char* standard_name = varez_libpart_name(standard);
  const char* path = In("handles.map");
  char name[16];
  int i;
  current_test = "borrowed handles";
  /* Another factory part taken out: this one, its parts and strings stay. */
  CHECK_STATUS(varez_document_remove_fpart(doc, "CAP_100N", "SMD0603"), VAREZ_OK);
  /* The diode has moved from index 1 to 0 in the document, but its handle is the same. Indexes
     shift when a part is removed, handles do not. */
  CHECK(varez_fpart_at(doc, 0) == diode);
  CHECK_STR(diode_name, "DIODE_1");
  /* Many added: the handles do not move. */
  for (i = 0; i < 300; ++i) {
    snprintf(name, sizeof name, "F%d", i);
    CHECK_STATUS(varez_document_add_fpart(doc, name, NULL, NULL, NULL, 0, NULL), VAREZ_OK);
    snprintf(name, sizeof name, "L%d", i);
    CHECK_STATUS(varez_fpart_add_libpart(diode, name, NULL, NULL, 0, 0, 0, NULL), VAREZ_OK);
  }
  CHECK(varez_fpart_at(doc, 0) == diode && varez_libpart_at(diode, 0) == standard);
  CHECK_STR(diode_name, "DIODE_1");
  CHECK_STR(standard_name, "DIODE_1_STD");
  /* Other library parts taken out, fields set, a rename in place, a write,
   * a failed read: the strings show the record as it is now. */
  CHECK_STATUS(varez_fpart_remove_libpart(diode, "L0"), VAREZ_OK);
  CHECK_STATUS(varez_libpart_set_path(standard, "C:\\new"), VAREZ_OK);
  /* Read through the pointer fetched before the change: the text is that of the record now, not a
     copy of what it was. */
  CHECK_STR(standard_path, "C:\\new");
  CHECK_STATUS(varez_libpart_rename(standard, "DIODE_1_NEW"), VAREZ_OK);
  CHECK_STR(standard_name, "DIODE_1_NEW");
  CHECK_STATUS(varez_document_select(doc, "DIODE_1", NULL, "DIODE_1_NEW"), VAREZ_OK);
  CHECK_STATUS(varez_document_write(doc, path, VAREZ_WRITE_PLAIN), VAREZ_OK);
  CHECK_STATUS(varez_document_read(doc, In("missing.map")), VAREZ_ERR_IO);
  CHECK(varez_fpart_selected(diode) == standard);
  /* A rename of the factory part keeps its handle and its library parts. */
  CHECK_STATUS(varez_fpart_rename(diode, "DIODE_2", "SOD123"), VAREZ_OK);
  CHECK_STR(varez_fpart_name(diode), "DIODE_2");
  CHECK(varez_libpart_at(diode, 0) == standard && varez_fpart_selected(diode) == standard);
  /* One diode and 300 added factory parts make 301. The diode had one library part, gained 300 and
     lost L0, which leaves 300. */
  CHECK(varez_fpart_count(doc) == 301 && varez_libpart_count(diode) == 300);
  /* A read that succeeds ends them all; the new ones work. */
  CHECK_STATUS(varez_document_read(doc, path), VAREZ_OK);
  /* The 300 added factory parts have no library parts, and they do not come back from the file.
     Only the diode does, with its state from before the rename to DIODE_2. */
  CHECK(varez_fpart_count(doc) == 1);
  /* The old handle ended with the read and must not be used again, so it is fetched anew. */
  diode = varez_fpart_at(doc, 0);
  CHECK(varez_libpart_count(diode) == 300);
  CHECK_STR(varez_libpart_name(varez_fpart_selected(diode)), "DIODE_1_NEW");
  varez_document_free(doc);
}

/* The problems that a check met. */
struct CheckWalk {
  int calls;
  int stop_after;
  /* The first eight problems; later ones are counted in calls but not kept here. */
  uint32_t lines[8];
  const char* kinds[8];
  int ends[8];
  /* Copied, while the kind names above are kept as pointers, because those have static storage. */
  char first_text[256];
  size_t total;
  /* The size of the structure as the library filled it in. Comparing it with sizeof shows that
     library and host agree on the layout. */
  size_t size;
};

static int VAREZ_CALL CollectProblem(void* context, const varez_diagnostic* diagnostic) {
  struct CheckWalk* walk = (struct CheckWalk*)context;
  /* The arrays hold eight entries while calls goes on counting, so without this guard a file with
     more problems would write past them. */
  if (walk->calls < 8) {
    walk->lines[walk->calls] = diagnostic->line;
    walk->kinds[walk->calls] = diagnostic->kind_name; /* static storage */
    walk->ends[walk->calls] = diagnostic->ends_reading;
  }
  if (walk->calls == 0) snprintf(walk->first_text, sizeof walk->first_text, "%s", diagnostic->text);
  walk->total = diagnostic->total;
  walk->size = diagnostic->size;
  ++walk->calls;
  /* Compared after counting this call, so a stop_after of 1 ends the walk at the first problem and
     0 lets it run. */
  return walk->calls == walk->stop_after;
}

/* Checks files without a document of its own, with the problems passed to a callback. It then
   reads a file that names a factory part twice and shows that writing the document gives a file
   without problems. */
static void TestCheckFile(void) {
  const char* path = In("problems.map");
  const char* repeated = In("repeated.map");
  varez_document* doc = NULL;
  struct CheckWalk walk;
  char expected[1024];
  current_test = "check file";
  WriteText(path,
            "Version: 3\n\nFPT: \"A\"\nFPH: \"\"\nFTP: \"x\"\nQVP: \"L1\" \"NoSeries\" T F F\n\n"
            "FPT: \"B\" \"C\"\n");
  memset(&walk, 0, sizeof walk);
  CHECK_STATUS(varez_check_file(path, CollectProblem, &walk), VAREZ_ERR_NOT_MAPPING);
  /* The last error names the problem that ended the reading, not the first one met. */
  CHECK_HAS(varez_last_error(), "problems.map:8: ");
  CHECK(walk.calls == 2 && walk.total == 2 && walk.size == sizeof(varez_diagnostic));
  CHECK(walk.lines[0] == 5 && walk.lines[1] == 8);
  CHECK_STR(walk.kinds[0], "unknown-tag");
  CHECK_STR(walk.kinds[1], "wrong-value-count");
  CHECK(walk.ends[0] == 0 && walk.ends[1] == 1);
  snprintf(expected, sizeof expected, "%s:5: unknown tag \"FTP:\"", path);
  CHECK_HAS(walk.first_text, expected);
  memset(&walk, 0, sizeof walk);
  walk.stop_after = 1;
  /* Ending the walk early does not change the verdict: the status is the same as with both
     problems reported. */
  CHECK_STATUS(varez_check_file(path, CollectProblem, &walk), VAREZ_ERR_NOT_MAPPING);
  CHECK(walk.calls == 1);
  memset(&walk, 0, sizeof walk);
  CHECK_STATUS(varez_check_file(board_map, CollectProblem, &walk), VAREZ_OK);
  CHECK(walk.calls == 0);
  CHECK_STATUS(varez_check_file(In("missing.map"), CollectProblem, &walk), VAREZ_ERR_IO);
  CHECK(walk.calls == 0);
  CHECK_STATUS(varez_check_file(NULL, NULL, NULL), VAREZ_ERR_INVALID_ARGUMENT);

  /* A factory part named twice: its parts joined, written once. */
  WriteText(repeated,
            "Version: 1\n\nFPT: \"A\"\nFPH: \"\"\nQVP: \"L1\" \"NoSeries\" T F F\n\n"
            "FPT: \"A\"\nFPH: \"\"\nQVP: \"L2\" \"NoSeries\" F F F\n\n");
  CHECK_STATUS(varez_document_new(&doc), VAREZ_OK);
  CHECK_STATUS(varez_document_read(doc, repeated), VAREZ_OK);
  /* The second FPT for A is the one problem, and it does not stop the read. L1 and L2 end up under
     a single part. */
  CHECK(varez_document_read_problems(doc) == 1);
  CHECK(varez_fpart_count(doc) == 1 && varez_libpart_count(varez_fpart_at(doc, 0)) == 2);
  CHECK_STATUS(varez_document_write(doc, repeated, VAREZ_WRITE_PLAIN), VAREZ_OK);
  memset(&walk, 0, sizeof walk);
  CHECK_STATUS(varez_check_file(repeated, CollectProblem, &walk), VAREZ_OK);
  CHECK(walk.calls == 0);
  varez_document_free(doc);
}

/* Tells quoted from unquoted files by their records, so a file without any record has no answer.
   That is a failure of its own and not a 0. */
static void TestQuotes(void) {
  static const struct {
    const char* name;
    const char* text;
    varez_status status;
    int quoted;
  } cases[] = {
      {"quoted.map", "Version: 1\n\nFPT:   \"A\"\n", VAREZ_OK, 1},
      {"unquoted.map", "Version: 1\n\nFPT: A\n", VAREZ_OK, 0},
      {"empty.map", "", VAREZ_ERR_NOT_FOUND, -1},
      {"version-only.map", "Version: 4\n\n", VAREZ_ERR_NOT_FOUND, -1},
  };
  size_t i;
  int quoted;
  current_test = "quotes";
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const char* path = In(cases[i].name);
    WriteText(path, cases[i].text);
    /* Reset for each case, so that a -1 afterwards proves the call left the variable alone. */
    quoted = -1;
    CHECK_STATUS(varez_document_contains_quotes(path, &quoted), cases[i].status);
    CHECK(quoted == cases[i].quoted);
  }
  /* Still the message of the last case, the file that has nothing but a version. */
  CHECK_HAS(varez_last_error(), "holds no record to look at");
  CHECK_STATUS(varez_document_contains_quotes(In("missing.map"), &quoted), VAREZ_ERR_IO);
  CHECK_STATUS(varez_document_contains_quotes(board_map, NULL), VAREZ_ERR_INVALID_ARGUMENT);
  CHECK_STATUS(varez_document_contains_quotes(NULL, &quoted), VAREZ_ERR_INVALID_ARGUMENT);
}

int main(int argc, char** argv) {
  /* Four arguments and the program's name. The status 2 tells a wrong call from the 1 of failed
     checks. */
  if (argc != 5) {
    fprintf(stderr, "usage: c_interface_test BOARD_MAP EXAMPLE_KEYS WORK_DIR OLDER_WRITER_MAP\n");
    return 2;
  }
  board_map = argv[1];
  example_keys = argv[2];
  work_dir = argv[3];
  older_writer_map = argv[4];
  /* Names a wrong path at once, before it shows up as a long row of failures in the scenarios that
     read the board map. */
  CHECK(Exists(board_map));
  TestLibrary();
  TestDocumentBasics();
  TestReadAndWalk();
  TestReadFailures();
  TestWritePlain();
  TestKeys();
  TestEncrypted();
  TestFieldLimits();
  TestUtf8();
  TestChanges();
  TestBorrowedHandles();
  TestCheckFile();
  TestQuotes();
  /* The exit status is 1 however many checks failed, as a count could wrap around to 0 in the few
     bits that a status keeps. */
  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("the C interface held every check\n");
  return 0;
}
