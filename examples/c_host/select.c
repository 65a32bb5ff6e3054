/* The host that docs/c-interface.md shows, in full: the C twin of
 * examples/host/select.cpp, over the C interface alone. It reads a mapping
 * file in its own form (plain or encrypted), lists its factory parts,
 * selects DIODE_1_STD for DIODE_1 and writes the file back in the same form.
 *
 * Usage: varez_example_c_select MAP
 *
 * Written in C99; any compiler that can call a cdecl C function builds it. */
#include <stdio.h>
#include <varez/varez_c.h>

/* Says why the last call failed: the document's message (or, without a
 * document, the thread's last error). Frees the document. */
static int Fail(varez_document* doc) {
  fprintf(stderr, "select: %s\n", doc != NULL ? varez_document_errmsg(doc) : varez_last_error());
  varez_document_free(doc);
  return 1;
}

int main(int argc, char** argv) {
  varez_document* doc = NULL;
  size_t i;
  if (argc != 2) {
    fprintf(stderr, "usage: varez_example_c_select MAP\n");
    return 2;
  }
  if (varez_document_new(&doc) != VAREZ_OK) return Fail(NULL);
  /* Plain or encrypted, as the file is; keys for encrypted files come from
   * VAREZ_KEY_FILE, or from varez_use_key_file / varez_add_key. */
  if (varez_document_read(doc, argv[1]) != VAREZ_OK) return Fail(doc);
  for (i = 0; i < varez_fpart_count(doc); ++i) {
    varez_fpart* part = varez_fpart_at(doc, i); /* borrowed: never freed */
    printf("%s: %u candidates, %s selected\n", varez_fpart_name(part),
           (unsigned)varez_libpart_count(part), varez_fpart_selected(part) ? "one" : "none");
  }
  if (varez_document_select(doc, "DIODE_1", NULL, "DIODE_1_STD") != VAREZ_OK) return Fail(doc);
  /* Flags 0: the file keeps its form, and the backup made while the new
   * text is put in place is deleted afterwards. The version goes up by one. */
  if (varez_document_write(doc, argv[1], 0) != VAREZ_OK) return Fail(doc);
  varez_document_free(doc); /* with every record in it */
  return 0;
}
