#!/usr/bin/env python3
"""Finds the solvers' reads of the stored settings records past the run's inputs.

The settings the model file carries (the process-wide records that core/store/model_settings.h
declares: RunFlags, OdeSettings, ContinuationSettings, ...) reach a solver as a value in its run's
inputs (RunInputs, filled by RunInputsFromRecords), so a caller can run a solver with other settings
without touching what the window and the model file share. A source file under engine/ode,
engine/continuation, engine/fit, engine/bifurcation or engine/genetic that names one of the records
as a word (outside comments and string literals) fails, unless the allow-list names that file and
record with a reason. An entry that no longer matches a use fails too, so the list only shrinks.

Allow-list lines (scripts/stored_records_allowed.txt): "FILE:RECORD REASON"; blank lines and lines
starting with # are skipped.

Prints one tab-separated line per finding ("WHERE<TAB>WHAT") and exits 1, or prints nothing and
exits 0; exits 2 when the records' header cannot be read.

Usage: stored_records.py [ROOT]   (ROOT: the repository, by default the script's parent folder)
"""
import os
import re
import sys

SOLVER_FOLDERS = ["engine/ode", "engine/continuation", "engine/fit", "engine/bifurcation", "engine/genetic"]
RECORDS_HEADER = "core/store/model_settings.h"
ALLOW_LIST = "scripts/stored_records_allowed.txt"

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")


def read(path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def code_only(text):
    """The text with comments and string and character literals blanked, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            # A raw string's delimiter is taken as far as its parenthesis.
            raw = c == '"' and i > 0 and text[i - 1] == "R"
            if raw:
                open_paren = text.find("(", i)
                close = ")" + text[i + 1:open_paren] + '"'
                j = text.find(close, open_paren)
                j = n if j < 0 else j + len(close)
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                j += 1
            out.append(" " + "\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


# The stored records: every process-wide variable the header declares (extern, not const).
try:
    header = code_only(read(RECORDS_HEADER))
except OSError as error:
    print(f"{RECORDS_HEADER}\tcannot be read ({error.strerror})")
    sys.exit(2)
records = sorted(set(re.findall(r"^\s*extern\s+(?!const\b)[\w:<>]+\s+(\w+)\s*[\[;]", header, re.M)))
if not records:
    print(f"{RECORDS_HEADER}\tdeclares no stored record; the check has nothing to look for")
    sys.exit(2)
record_re = re.compile(r"(?<![\w.>])(" + "|".join(records) + r")\b")

findings = []

# The allow-list: file:record -> the line that allows it.
allowed = {}
try:
    allow_text = read(ALLOW_LIST)
except OSError:
    allow_text = ""
for number, line in enumerate(allow_text.splitlines(), 1):
    entry = line.strip()
    if not entry or entry.startswith("#"):
        continue
    match = re.match(r"^(\S+):(\w+)\s+(\S.*)$", entry)
    where = f"{ALLOW_LIST}:{number}"
    if not match:
        findings.append((where, f'"{entry}" is not "FILE:RECORD REASON"'))
        continue
    path, record = match.group(1), match.group(2)
    if record not in records:
        findings.append((where, f"{record} is not a stored record of {RECORDS_HEADER}"))
    elif (path, record) in allowed:
        findings.append((where, f"{path}:{record} is allowed twice"))
    else:
        allowed[(path, record)] = where

# The uses.
used = set()
for folder in SOLVER_FOLDERS:
    for directory, _, names in sorted(os.walk(os.path.join(root, folder))):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
            for number, line in enumerate(code_only(read(path)).splitlines(), 1):
                for record in sorted(set(record_re.findall(line))):
                    used.add((path, record))
                    if (path, record) not in allowed:
                        findings.append((f"{path}:{number}", f"names the stored record {record}"))

for (path, record), where in sorted(allowed.items(), key=lambda item: item[1]):
    if (path, record) not in used:
        findings.append((where, f"allows {path}:{record}, which is not used there any more"))

for where, what in findings:
    print(f"{where}\t{what}")
sys.exit(1 if findings else 0)
