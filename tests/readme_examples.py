#!/usr/bin/env python3
"""Runs every example of README.md, a line "$ COMMAND" in a fenced block
(continued on following lines that begin with a blank), and compares what
it prints on stdout, CR bytes dropped, with the lines the README shows under
it. The commands of one block run in order in one scratch directory that
holds build/pairhunt (the binary under test), build/python (the Python
module built beside it, when there is one) and examples/, with Debian's
python3 first on the PATH. A build without the module (the sanitizer
builds) leaves out the examples that import it, and says how many. With
--update the README's output lines are rewritten instead.
    tests/readme_examples.py README PAIRHUNT_BINARY EXAMPLES_DIR [--update]"""
import os
import subprocess
import sys
import tempfile

readme, binary, examples = sys.argv[1:4]
update = "--update" in sys.argv[4:]
lines = open(readme, encoding="utf-8").read().split("\n")


def blocks():
    """(first line, last line + 1) of each fenced block holding examples."""
    i = 0
    while i < len(lines):
        if lines[i].startswith("```"):
            j = i + 1
            while j < len(lines) and not lines[j].startswith("```"):
                j += 1
            if any(line.startswith("$ ") for line in lines[i + 1:j]):
                yield i + 1, j
            i = j
        i += 1


def examples_of(first, end):
    """Each example of a block: its command, and the range of its output."""
    i = first
    while i < end:
        if not lines[i].startswith("$ "):
            raise SystemExit(f"{readme}:{i + 1}: a line outside an example: {lines[i]!r}")
        command = [lines[i][2:]]
        i += 1
        while i < end and lines[i].startswith(" "):
            command.append(lines[i])
            i += 1
        out = i
        while i < end and not lines[i].startswith("$ "):
            i += 1
        yield "\n".join(command), out, i


failures = 0
count = 0
left_out = 0
replacements = []
has_module = os.path.isdir(os.path.join(os.path.dirname(os.path.abspath(binary)), "python"))
for first, end in blocks():
    with tempfile.TemporaryDirectory() as scratch:
        os.mkdir(os.path.join(scratch, "build"))
        os.symlink(os.path.abspath(binary), os.path.join(scratch, "build", "pairhunt"))
        module_dir = os.path.join(os.path.dirname(os.path.abspath(binary)), "python")
        if os.path.isdir(module_dir):
            os.symlink(module_dir, os.path.join(scratch, "build", "python"))
        os.symlink(os.path.abspath(examples), os.path.join(scratch, "examples"))
        for command, out_first, out_end in examples_of(first, end):
            if "import pairhunt" in command and not has_module:
                left_out += 1
                continue
            count += 1
            env = dict(os.environ, PATH="/usr/bin:" + os.environ.get("PATH", ""))
            run = subprocess.run(["bash", "-c", command], cwd=scratch, capture_output=True, env=env)
            got = run.stdout.decode().replace("\r", "")
            if run.returncode != 0:
                print(f"{readme}:{out_first}: exit status {run.returncode}: {command}\n{run.stderr.decode()}")
                failures += 1
                continue
            shown = "".join(line + "\n" for line in lines[out_first:out_end])
            if update:
                replacements.append((out_first, out_end, got.split("\n")[:-1] if got else []))
            elif got != shown:
                print(f"{readme}:{out_first}: {command}\nREADME shows:\n{shown}it prints:\n{got}")
                failures += 1
if update:
    for out_first, out_end, new in reversed(replacements):
        lines[out_first:out_end] = new
    open(readme, "w", encoding="utf-8").write("\n".join(lines))
if count == 0:
    raise SystemExit(f"{readme} shows no example")
print(f"{count} README examples run, {failures} differ" +
      (f"; {left_out} left out: this build has no Python module" if left_out else ""))
sys.exit(1 if failures else 0)
