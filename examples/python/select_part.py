"""Lists the factory parts of a mapping file, selects DIODE_1_STD for DIODE_1 and
writes the file back in its own form (plain or encrypted), its version counted
up by one. The script of docs/python.md, in full.

Usage: python3 select_part.py MAP
Keys for an encrypted file come from VAREZ_KEY_FILE (or varez.use_key_file).
"""
import sys

import varez


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: select_part.py MAP", file=sys.stderr)
        return 2
    try:
        with varez.edit(sys.argv[1]) as doc:  # written back when the block ends normally
            for part in doc:
                chosen = part.selected
                print(f"{part.name}: {len(part.parts)} candidates, "
                      f"{chosen.name if chosen else 'none'} selected")
            doc.select("DIODE_1", "DIODE_1_STD")
    except varez.Error as error:  # the library's reason: the file, the line, the step
        print(f"select_part: {error}", file=sys.stderr)
        return 1
    assert doc.last_write is not None
    print(f"{doc.last_write.path}: version {doc.last_write.version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
