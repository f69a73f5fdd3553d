#!/usr/bin/env python3
"""Windows held in process-wide pointers.

Every window belongs to the object that made it (the program object, or its parent window) and is
handed to the code that needs it; a pointer to a window that lives beyond any object (a variable at
namespace scope, a static member or a function's static) lets any file reach any window and outlive
it. This lists each such declaration in the GUI folders.

A window class is a class whose base is a Qt widget class (QWidget, QMainWindow, QDialog and the
other Q...Widget classes) or another window class, found in the given tree. A declaration is a
pointer or QPointer to a window class at column 0 (namespace scope, anonymous namespaces included),
or one marked static or extern at any depth. Prints "file:line<TAB>declaration" per hit; exit
status 1 when there is any.

Usage: window_globals.py ROOT
"""
import os
import re
import sys

GUI_FOLDERS = ["app", "diagram", "network/gui", "elements/gui", "player"]
QT_WIDGET_BASES = re.compile(r"^Q(Widget|MainWindow|Dialog|Frame|OpenGLWidget|AbstractScrollArea|ScrollArea|\w*Widget)$")
CLASS_DECL = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*([^{;]*)")
BASE_NAME = re.compile(r"(?:public|protected|private)?\s*(?:virtual\s+)?([\w:]+)")


def sources(root):
    for folder in GUI_FOLDERS:
        top = os.path.join(root, folder)
        for directory, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.join(directory, name)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    texts = {}
    for path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as handle:
            texts[path] = handle.read()

    bases = {}
    for text in texts.values():
        for match in CLASS_DECL.finditer(text):
            names = [BASE_NAME.match(part.strip()).group(1) for part in match.group(2).split(",") if part.strip()]
            bases.setdefault(match.group(1), []).extend(names)
    windows = set()
    changed = True
    while changed:
        changed = False
        for name, parents in bases.items():
            if name not in windows and any(QT_WIDGET_BASES.match(p) or p in windows for p in parents):
                windows.add(name)
                changed = True
    for qt_class in ("QWidget", "QMainWindow", "QDialog"):
        windows.add(qt_class)

    kinds = "|".join(sorted(re.escape(name) for name in windows))
    pointer = rf"(?:(?:{kinds})\s*\*|QPointer<\s*(?:{kinds})\s*>)\s*\w+\s*(?:=[^;]*|\{{[^;]*\}})?;"
    at_namespace_scope = re.compile(rf"^(?:extern\s+|static\s+|inline\s+)*(?:const\s+)?{pointer}")
    marked = re.compile(rf"^\s*(?:extern|static)\s+(?:inline\s+)?(?:const\s+)?{pointer}")
    hits = []
    for path, text in texts.items():
        relative = os.path.relpath(path, root)
        for number, line in enumerate(text.split("\n"), 1):
            if at_namespace_scope.match(line) or marked.match(line):
                hits.append(f"{relative}:{number}\t{line.strip()}")
    for hit in hits:
        print(hit)
    return 1 if hits else 0


if __name__ == "__main__":
    sys.exit(main())
