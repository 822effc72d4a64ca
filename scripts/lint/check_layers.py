#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that includes between the source folders point one way: down the
layers of docs/architecture.md, never up and never sideways between the
station core and the platform adapters. Prints each offending include and
exits 1 when there is any."""
import pathlib
import re
import sys

# Layer of each folder under src/, bottom up. A file may include headers of
# its own folder and of folders on a lower layer only.
LAYERS = {
    "common": 0,
    "platform": 1,  # the interfaces: the headers directly in src/platform
    "rx": 2,
    "tx": 2,
    "station": 3,
    "platform/memory": 3,
    "platform/fake": 3,
    "platform/posix": 3,
    "platform/hamlib": 3,
    "platform/qt": 3,
    "platform/pulse": 3,
    "app": 4,
    "tool": 4,
}
# Folders on one layer that may not see each other.
APART = [{"rx", "tx"}]


def folder_of(path: pathlib.Path, src: pathlib.Path) -> str:
    parts = path.relative_to(src).parts[:-1]
    for depth in (2, 1):
        key = "/".join(parts[:depth])
        if key in LAYERS:
            return key
    raise SystemExit(f"{path}: folder not in the layer table of {__file__}")


def main() -> int:
    root = pathlib.Path(__file__).resolve().parents[2]
    src = root / "src"
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
    bad = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        own = folder_of(path, src)
        for target in include.findall(path.read_text(encoding="utf-8")):
            target_path = src / target
            if not target_path.exists():
                continue  # a header of the same folder named without its folder, or generated
            other = folder_of(target_path, src)
            if other == own:
                continue
            sideways = LAYERS[other] == LAYERS[own] or any({own, other} <= pair for pair in APART)
            if LAYERS[other] > LAYERS[own] or sideways:
                bad.append(f"{path.relative_to(root)}: includes {target} ({other} is not below {own})")
    for line in bad:
        print(line)
    if not bad:
        print("layers: every include points down")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
