/* A host built for Microsoft's ABI (clang for i686-pc-windows-msvc, linked by
 * lld-link against varez.lib and the universal C runtime), calling the
 * MinGW-built varez.dll through its C interface alone, as a host built with
 * Microsoft's compiler does: it reads board.map, walks it, selects, adds a
 * part, writes the file plain and encrypted, reads both back, checks a file,
 * and sees the failures of a missing file and of a wrong key.
 *
 * Runs in a folder that holds board.map and varez.dll. Exit status 0 when
 * every check held. */
#include <stdio.h>
#include <string.h>

#include "../c_checks.h"
#include "varez/varez_c.h"

static const unsigned char kKey[VAREZ_KEY_SIZE] = {0x3c, 0x11, 0x5a, 0x02, 0xe7, 0x48, 0x90, 0x6b,
                                                   0x21, 0xd4, 0x0f, 0x77, 0xa3, 0x5e, 0xc8, 0x19};
static const unsigned char kWrongKey[VAREZ_KEY_SIZE] = {0};

/* What the callbacks met. */
struct Seen {
  int calls;
  size_t size;
  uint32_t line;
  char names[256];
};

static int VAREZ_CALL SeeProblem(void* context, const varez_diagnostic* diagnostic) {
  struct Seen* seen = (struct Seen*)context;
  ++seen->calls;
  seen->size = diagnostic->size;
  seen->line = diagnostic->line;
  printf("  %s (%s)\n", diagnostic->text, diagnostic->kind_name);
  return 0;
}

static int VAREZ_CALL SeeKey(void* context, const char* name, const char* key_id_hex) {
  struct Seen* seen = (struct Seen*)context;
  ++seen->calls;
  strcat(seen->names, name);
  return strlen(key_id_hex) != 64;
}

/* The first eight bytes of a file, read with the host's own C runtime. */
static int StartsWith(const char* path, const void* bytes, size_t size) {
  unsigned char head[16];
  size_t got;
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  got = fread(head, 1, size, file);
  fclose(file);
  return got == size && memcmp(head, bytes, size) == 0;
}

int main(void) {
  static const unsigned char kContainer[8] = {1, 0, 0, 0, 1, 0, 0, 0};
  varez_document* doc = NULL;
  varez_document* back = NULL;
  varez_fpart* fp = NULL;
  varez_libpart* lp = NULL;
  struct Seen seen;
  size_t i, j;
  FILE* file;

  current_test = "host of Microsoft's ABI";
  printf("varez %s, C interface %u, called from a host of Microsoft's ABI\n",
         varez_version_string(), (unsigned)varez_c_abi_version());
  CHECK(varez_c_abi_version() >= VAREZ_C_ABI_VERSION);
  CHECK_STATUS(varez_document_new(&doc), VAREZ_OK);
  CHECK_STATUS(varez_document_read(doc, "board.map"), VAREZ_OK);
  CHECK(varez_fpart_count(doc) == 2 && varez_document_version(doc) == 7);
  for (i = 0; i < varez_fpart_count(doc); ++i) {
    fp = varez_fpart_at(doc, i);
    printf("%s cell \"%s\": %u library parts\n", varez_fpart_name(fp), varez_fpart_cell(fp),
           (unsigned)varez_libpart_count(fp));
    for (j = 0; j < varez_libpart_count(fp); ++j) {
      lp = varez_libpart_at(fp, j);
      printf("  %c %s subseries %s\n", varez_libpart_is_selected(lp) ? '*' : ' ',
             varez_libpart_name(lp), varez_libpart_subseries(lp));
    }
  }
  CHECK_STATUS(varez_document_find(doc, "CAP_100N", "SMD0603", &fp), VAREZ_OK);
  CHECK(fp == varez_fpart_at(doc, 0));
  CHECK_STATUS(varez_document_select(doc, "CAP_100N", "SMD0603", "CAP_100N_B"), VAREZ_OK);
  CHECK(strcmp(varez_libpart_name(varez_fpart_selected(fp)), "CAP_100N_B") == 0);
  CHECK_STATUS(
      varez_document_add_fpart(doc, "Widerstand_\xce\xa9", "0805", "C:\\fp\\r.fp", NULL, 0, &fp),
      VAREZ_OK);
  CHECK_STATUS(varez_fpart_add_libpart(fp, "R_10K", "C:\\lib\\r10k", "Thick", 1, 0, 0, &lp),
               VAREZ_OK);
  CHECK_STATUS(varez_libpart_set_vendor(lp, "V\xc3\xa9"), VAREZ_OK);
  CHECK_STATUS(varez_document_find(doc, "DIODE_1", NULL, &fp), VAREZ_OK);
  CHECK_STATUS(varez_libpart_set_subseries(varez_libpart_at(fp, 0),
                                           "\xce\xbc"
                                           "A"),
               VAREZ_OK);

  /* Plain, then read back. */
  CHECK_STATUS(varez_document_write(doc, "plain.map", VAREZ_WRITE_PLAIN), VAREZ_OK);
  CHECK(StartsWith("plain.map", "Version: 8", 10));
  CHECK_STATUS(varez_document_new(&back), VAREZ_OK);
  CHECK_STATUS(varez_document_read(back, "plain.map"), VAREZ_OK);
  CHECK(varez_fpart_count(back) == 3 && varez_document_version(back) == 8);
  CHECK_STATUS(varez_document_find(back, "Widerstand_\xce\xa9", "0805", &fp), VAREZ_OK);
  CHECK(strcmp(varez_libpart_vendor(varez_fpart_selected(fp)), "V\xc3\xa9") == 0);
  CHECK_STATUS(varez_document_find(back, "CAP_100N", "SMD0603", &fp), VAREZ_OK);
  CHECK(strcmp(varez_libpart_name(varez_fpart_selected(fp)), "CAP_100N_B") == 0);

  /* Encrypted under a key the host holds, then read back. */
  varez_clear_keys();
  CHECK_STATUS(varez_add_key("msvc-host", kKey, sizeof kKey), VAREZ_OK);
  memset(&seen, 0, sizeof seen);
  CHECK_STATUS(varez_each_key(SeeKey, &seen), VAREZ_OK);
  CHECK(seen.calls == 1 && strcmp(seen.names, "msvc-host") == 0);
  CHECK_STATUS(varez_document_write(doc, "encrypted.map", VAREZ_WRITE_ENCRYPTED), VAREZ_OK);
  CHECK(StartsWith("encrypted.map", kContainer, sizeof kContainer));
  CHECK_STATUS(varez_document_read(back, "encrypted.map"), VAREZ_OK);
  CHECK(varez_fpart_count(back) == 3 && varez_document_version(back) == 9);

  /* The failures. */
  CHECK_STATUS(varez_document_read(back, "missing.map"), VAREZ_ERR_IO);
  CHECK(strstr(varez_document_errmsg(back), "missing.map") != NULL);
  printf("missing file: %s\n", varez_document_errmsg(back));
  varez_clear_keys();
  CHECK_STATUS(varez_add_key("msvc-host", kWrongKey, sizeof kWrongKey), VAREZ_OK);
  CHECK_STATUS(varez_document_read(back, "encrypted.map"), VAREZ_ERR_WRONG_KEY);
  printf("wrong key: %s\n", varez_document_errmsg(back));
  CHECK(strcmp(varez_document_errmsg(back), varez_last_error()) == 0);
  CHECK(varez_fpart_count(back) == 3);
  CHECK_STATUS(varez_document_add_fpart(doc, "R1", NULL, NULL, "a\nb", 0, NULL),
               VAREZ_ERR_BAD_VALUE);
  varez_clear_keys();

  /* A check, through a callback the library calls with the host's struct. */
  file = fopen("problems.map", "wb");
  CHECK(file != NULL);
  if (file != NULL) {
    fputs("Version: 1\n\nFTP: \"x\"\nFPT: \"A\" \"B\"\n", file);
    fclose(file);
  }
  memset(&seen, 0, sizeof seen);
  CHECK_STATUS(varez_check_file("problems.map", SeeProblem, &seen), VAREZ_ERR_NOT_MAPPING);
  CHECK(seen.calls == 2 && seen.line == 4 && seen.size == sizeof(varez_diagnostic));

  varez_document_free(back);
  varez_document_free(doc);
  printf("%s\n", failures == 0 ? "the host of Microsoft's ABI held every check"
                               : "the host of Microsoft's ABI failed");
  return failures != 0;
}
