#!/usr/bin/env python3
"""Hostile names through "--export-paraview" as a user runs it: scripts named, and data sets kept
in folders named, with encoding declarations, line breaks, quotes, backslashes and bytes that
are no UTF-8. Each script is read by Python's own tokenizer and parser: it declares UTF-8, is
printable ASCII, compiles, has the statements and imports of a plain name's script, and its
literals give back the names' bytes. Run up to its ParaView import (a stub that stops it, so no
ParaView is needed), it makes no file. A ".vt" data set whose raw file is missing is refused
with a message naming that file, and nothing is written.

Usage: test_paraview_script_names.py PROGRAM   (needs no display)
"""
import ast
import io
import os
import struct
import subprocess
import sys
import tempfile
import tokenize

PROGRAM = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "HalcosaRendering"
FAILURES = []
CODING = b"# -*- coding: utf-8 -*-\n"
# Lines of code, as escapes that a "coding=unicode_escape" declaration would turn into line
# breaks, and as line breaks.
INJECTED = b'\\nimport os\\nos.system("id > PWNED.txt")\\n#'
BROKEN = INJECTED.replace(b"\\n", b"\n")

SCRIPT_NAMES = [
    b"A coding=unicode_escape " + INJECTED + b".py",
    b"A coding=unicode_escape " + BROKEN + b".py",
    b"# -*- coding: latin-1 -*-\r\x0c\x0b\x1b[2J\x7f.py",
    b"it's \"\"\" ''' ')+os.system('id > PWNED.txt')+(' \\x0a\\.py",
    b"\xff\xfe not UTF-8 \xc3.py",
    "line\u2028separator.py".encode(),
    b"n" * 240 + b".py",
]
FOLDER_NAMES = [
    b"data coding=unicode_escape " + INJECTED,
    b"\xff\xfe\\x0a '\"\"\" folder" + BROKEN,
]
KINDS = ["vt", "mha", "nrrd"]


def check(condition, text):
    if not condition:
        FAILURES.append(text)
        print("FAILED: " + text)
    return condition


def make_data(folder, kind):
    """A 4 x 4 x 4 data set of one byte per sample in folder; returns its path."""
    os.makedirs(folder, exist_ok=True)
    samples = bytes(range(0, 256, 4))
    if kind == "vt":
        with open(os.path.join(folder, b"samples.raw"), "wb") as f:
            f.write(samples)
        body = b"# samples\n1\n4 4 4 1\nRAW samples.raw\n"
    elif kind == "mha":
        body = (b"ObjectType = Image\nNDims = 3\nBinaryData = True\nDimSize = 4 4 4\n"
                b"ElementSpacing = 1 1 1\nElementType = MET_UCHAR\nElementDataFile = LOCAL\n" +
                samples)
    else:
        body = (b"NRRD0004\ntype: uint8\ndimension: 3\nsizes: 4 4 4\nspacings: 1 1 1\n"
                b"encoding: raw\n\n" + samples)
    path = os.path.join(folder, b"samples." + kind.encode())
    with open(path, "wb") as f:
        f.write(body)
    return path


def export(script, data, cwd):
    return subprocess.run([PROGRAM, "--export-paraview", script, data], cwd=cwd,
                          capture_output=True, timeout=120)


def shape(source):
    """The statements with every constant alike, the tokens with every string and comment alike,
    and the modules imported."""
    tree = ast.parse(source)
    for node in ast.walk(tree):
        if isinstance(node, ast.Constant):
            node.value = None
    tokens = [(t.type, t.string if t.type not in (tokenize.STRING, tokenize.COMMENT) else "")
              for t in tokenize.tokenize(io.BytesIO(source).readline)]
    imports = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            imports.update(alias.name for alias in node.names)
        elif isinstance(node, ast.ImportFrom):
            imports.add(node.module)
    return ast.dump(tree), tokens, imports


def literal(source, name):
    """The bytes literal inside the assignment to name (os.fsdecode(b'...'), maybe joined)."""
    for node in ast.parse(source).body:
        if isinstance(node, ast.Assign) and getattr(node.targets[0], "id", None) == name:
            for inner in ast.walk(node.value):
                if isinstance(inner, ast.Constant) and isinstance(inner.value, bytes):
                    return inner.value
    return None


def run_head(script, folder, stub):
    """Runs the script with a paraview.simple that stops it as it is imported."""
    runner = ("import runpy, sys; sys.path.insert(0, sys.argv[2]); "
              "runpy.run_path(sys.argv[1], run_name='__main__')")
    return subprocess.run([sys.executable, "-I", "-c", runner, script, stub], cwd=folder,
                          capture_output=True, timeout=60)


def check_script(script, data, kind, benign, what, stub):
    with open(script, "rb") as f:
        source = f.read()
    check(source.startswith(CODING), what + ": the first line is not the coding line")
    check(all(c == 0x0A or 0x20 <= c <= 0x7E for c in source),
          what + ": the script holds bytes other than printable ASCII and line ends")
    try:
        check(tokenize.detect_encoding(io.BytesIO(source).readline)[0] == "utf-8",
              what + ": Python reads the script in another encoding")
        compile(source, script, "exec")
        found = shape(source)
    except (SyntaxError, tokenize.TokenError, ValueError) as error:
        check(False, what + ": Python cannot read the script: %s" % error)
        return
    statements, tokens, imports = benign
    check(found[0] == statements, what + ": the statements differ from a plain name's script")
    check(found[1] == tokens, what + ": the tokens differ from a plain name's script")
    check(found[2] <= imports, what + ": imports %s" % sorted(found[2] - imports))
    folder, name = os.path.split(script)
    stem = name[:-3]
    check(literal(source, "IMAGE") == stem + b".png", what + ": IMAGE does not name the picture")
    expected = {"vt": os.path.join(os.path.dirname(data), b"samples.raw"), "mha": data,
                "nrrd": stem + b".mha"}[kind]
    check(literal(source, "DATA") == expected, what + ": DATA does not name the data")
    ran = run_head(script, folder, stub)
    check(ran.returncode == 0 and b"stopped at paraview.simple" in ran.stdout,
          what + ": the script did not run up to its ParaView import: %r" % ran.stderr[-300:])


def main():
    with tempfile.TemporaryDirectory(prefix="halcosa-names-") as top:
        top = os.fsencode(top)
        stub = os.path.join(top, b"stub")
        os.makedirs(os.path.join(stub, b"paraview"))
        with open(os.path.join(stub, b"paraview", b"__init__.py"), "w") as f:
            f.write("")
        with open(os.path.join(stub, b"paraview", b"simple.py"), "w") as f:
            f.write("print('stopped at paraview.simple')\nraise SystemExit(0)\n")

        benign = {}
        for kind in KINDS:
            out = os.path.join(top, b"plain-" + kind.encode())
            os.makedirs(out)
            data = make_data(os.path.join(top, b"plain data"), kind)
            ran = export(os.path.join(out, b"view.py"), data, out)
            if not check(ran.returncode == 0,
                         "%s: the plain export failed: %r" % (kind, ran.stderr)):
                continue
            with open(os.path.join(out, b"view.py"), "rb") as f:
                benign[kind] = shape(f.read())

        cases = [(name, b"plain data") for name in SCRIPT_NAMES]
        cases += [(b"view.py", folder) for folder in FOLDER_NAMES]
        # As the window suggests: the script named after a data set in such a folder.
        cases.append((SCRIPT_NAMES[0], FOLDER_NAMES[0]))
        for index, (name, folder) in enumerate(cases):
            for kind in KINDS:
                if kind not in benign:
                    continue
                what = "%s in %r as %r" % (kind, folder, name)
                out = os.path.join(top, b"out-%d-%s" % (index, kind.encode()))
                os.makedirs(out)
                data = make_data(os.path.join(top, folder), kind)
                script = os.path.join(out, name)
                ran = export(script, data, out)
                if check(ran.returncode == 0 and os.path.isfile(script),
                         what + ": the export failed: %r" % ran.stderr):
                    check_script(script, data, kind, benign[kind], what, stub)
                check(not os.path.exists(os.path.join(out, b"PWNED.txt")),
                      what + ": the export or the script made PWNED.txt")

        # A description whose raw file is gone: refused, naming it, and nothing is written.
        lost = os.path.join(top, b"lost")
        os.makedirs(lost)
        with open(os.path.join(lost, b"lost.vt"), "wb") as f:
            f.write(b"# lost\n1\n4 4 4 1\nRAW lost.raw\n")
        ran = export(os.path.join(lost, b"view.py"), os.path.join(lost, b"lost.vt"), lost)
        message = ran.stderr.decode(errors="replace")
        check(ran.returncode == 1, "a missing raw file: exit status %d" % ran.returncode)
        named = "The raw file %s that " % os.path.join(lost, b"lost.raw").decode()
        check(named in message and "could not be opened" in message,
              "a missing raw file: the message does not name it: %r" % message)
        check(sorted(os.listdir(lost)) == [b"lost.vt"],
              "a missing raw file: files written %r" % sorted(os.listdir(lost)))

    if FAILURES:
        print("%d failure(s)" % len(FAILURES))
        return 1
    print("all names passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
