#!/usr/bin/env python3
"""The writable process-wide variables of the headless libraries, read from their archives.

Usage:
  process_state_symbols.py ARCHIVE...                 print one "library | object | symbol" line each
  process_state_symbols.py --check LIST ARCHIVE...    fail on a variable LIST does not classify, on an
                                                      entry no archive holds, and on a malformed entry

Every variable with static storage that the program can write (namespace-scope, class statics,
function-local statics, in .data or .bss) is state a later run or test could see. LIST
(services/process_state_inventory.txt) says for each one who puts it back: ResetProcessState(),
every run at its start, or nobody because it is set once at start-up. A new variable fails the check
until its author has said which.
"""
import re
import subprocess
import sys

TOOLCHAIN = ("DW.ref.", "guard variable for ", "std::", "__odr_asan", "__asan", "__ubsan", "__sancov",
             "QtPrivate::", "QMetaTypeId<")
# An entry whose note starts so names a variable that an optimised build folds away (a start-up
# object whose value nothing reads): its absence from the archives is no stale entry.
UNOPTIMISED_ONLY = "(unoptimised builds only)"
CLASSES = ("reset", "reset-contents", "run", "start-up", "cache")
# Sections written only by the dynamic loader (vtables, tables of addresses) are read-only after it.
WRITABLE = (".bss", ".data", ".tbss", ".tdata")


def writable(section):
    if section.startswith(".data.rel.ro"):
        return False
    return any(section == s or section.startswith(s + ".") for s in WRITABLE)


def library_of(archive):
    name = archive.rsplit("/", 1)[-1]
    name = re.sub(r"^lib(velmora_)?", "", name)
    return re.sub(r"\.a$", "", name)


def variables(archive):
    out = subprocess.run(["objdump", "-t", "-C", archive], capture_output=True, text=True, check=True).stdout
    member = None
    found = []
    for line in out.splitlines():
        m = re.match(r"^(\S+)\.o:\s+file format", line)
        if m:
            member = m.group(1)
            continue
        m = re.match(r"^[0-9a-f]+ (.{7}) (\S+)\t[0-9a-f]+ (.*)$", line)
        if not m or member is None:
            continue
        flags, section, name = m.groups()
        if "O" not in flags or not writable(section):
            continue
        name = name.removeprefix(".hidden ")
        # The unwinder's personality reference, the guards of function-local statics (they follow the
        # variable they guard), the sanitizers' records and the statics that the standard library's
        # and the toolkit's templates instantiate are the toolchain's, not the program's.
        if name.startswith(TOOLCHAIN):
            continue
        found.append((library_of(archive), member, name))
    return found


def read_list(path):
    entries, errors = {}, []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = [x.strip() for x in line.split(" | ")]
            if len(fields) != 5 or not all(fields):
                errors.append(f"{path}:{number}: want 'library | object | symbol | class | who puts it back'")
                continue
            library, member, name, kind, note = fields
            if kind not in CLASSES:
                errors.append(f"{path}:{number}: class '{kind}' is none of {', '.join(CLASSES)}")
                continue
            key = (library, member, name)
            if key in entries:
                errors.append(f"{path}:{number}: '{name}' of {member} is listed twice")
            entries[key] = (number, note.startswith(UNOPTIMISED_ONLY))
    return entries, errors


def main(argv):
    check = None
    if argv[:1] == ["--check"]:
        if len(argv) < 2:
            print(__doc__, file=sys.stderr)
            return 2
        check, argv = argv[1], argv[2:]
    found = []
    for archive in argv:
        found += variables(archive)
    if check is None:
        for library, member, name in found:
            print(f"{library} | {member} | {name}")
        return 0
    entries, errors = read_list(check)
    libraries = {library_of(a) for a in argv}
    for key in found:
        if key not in entries:
            errors.append(f"{key[0]} {key[1]}: '{key[2]}' is not classified in {check}: say whether "
                          "ResetProcessState() puts it back, every run sets it first, or it is set once "
                          "at start-up")
    present = set(found)
    for key, (number, optional) in entries.items():
        if key[0] in libraries and key not in present and not optional:
            errors.append(f"{check}:{number}: '{key[2]}' of {key[1]} is in no archive any more: remove the entry")
    for error in errors:
        print(error, file=sys.stderr)
    if errors:
        return 1
    print(f"{len(found)} variables in {len(argv)} archives, each classified")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
