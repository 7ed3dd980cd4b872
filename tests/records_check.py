#!/usr/bin/python3
"""The project's records: CITATION.cff is YAML with the keys CFF 1.2.0
requires, and CHANGELOG.md's newest release is the version the build
carries (which is set once, in CMakeLists.txt).
    tests/records_check.py SOURCE_DIR VERSION"""
import re
import sys

import yaml

source, version = sys.argv[1:3]
with open(f"{source}/CITATION.cff", encoding="utf-8") as f:
    cff = yaml.safe_load(f)
for key in ("cff-version", "message", "title", "authors"):
    assert key in cff, f"CITATION.cff lacks {key}"
assert cff["cff-version"] == "1.2.0", cff["cff-version"]
assert isinstance(cff["authors"], list) and cff["authors"], "CITATION.cff names no author"
assert all("name" in a or "family-names" in a for a in cff["authors"]), cff["authors"]
with open(f"{source}/CHANGELOG.md", encoding="utf-8") as f:
    releases = re.findall(r"^## \[(\d+\.\d+\.\d+)\] - (\d{4}-\d\d-\d\d)$", f.read(), re.M)
assert releases, "CHANGELOG.md lists no release"
assert releases[0][0] == version, f"CHANGELOG.md's newest release is {releases[0][0]}, the build's {version}"
assert [r[0] for r in releases] == sorted((r[0] for r in releases), key=lambda v: tuple(map(int, v.split("."))), reverse=True)
print(f"CITATION.cff reads as CFF 1.2.0; CHANGELOG.md's newest release is {version}")
