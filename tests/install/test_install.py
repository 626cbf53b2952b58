#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks the installed tree as a user meets it.

Usage: test_install.py BUILD_DIR [CMAKE]

The installed program is started from an empty folder on the display in DISPLAY; its plot must
show the grid image of the installed resource folder (swapped for a marker image beforehand, so
no other copy can pass for it). The desktop entry, the file types and the manual page are checked
with the tools that read them: desktop-file-validate, xmllint, update-mime-database and gio, man.
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SAMPLES = ["head", "engine", "caffeine"]
PRESETS = ["grey_ramp.plot", "hide_low_values.plot", "ct_bone.preset",
           "ct_soft_tissue_and_bone.preset", "mri_brain.preset", "auto.preset"]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
GRID_SIZE = (550, 168)  # the plot's size, drawn unscaled at its top left
MARKER = (255, 0, 255)
WINDOW_TITLE = "HalcosaRendering"
# Generous waits for a loaded machine; the checks themselves never depend on timing.
START_DEADLINE = 120.0

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message, flush=True)
    return condition


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", header[16:24])


def write_bmp(path, size, colour):
    """A 24-bit BMP of one colour (rows bottom up, each padded to four bytes)."""
    width, height = size
    row = bytes((colour[2], colour[1], colour[0])) * width
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def screenshot():
    """The root window as (width, height, rgb bytes), from ImageMagick's import as binary PPM."""
    result = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                            capture_output=True)
    if result.returncode != 0:
        return None
    data = result.stdout
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position:position + width * height * 3]


def count_colour(image, colour):
    width, height, rgb = image
    target = bytes(colour)
    return sum(1 for i in range(0, width * height * 3, 3) if rgb[i:i + 3] == target)


def windows_named(name):
    result = run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name])
    return result.stdout.split()


def check_files(prefix):
    expected = ["bin/HalcosaRendering",
                "bin/HalcosaReader",
                "share/halcosa/Resources/grid.bmp",
                "share/applications/halcosa.desktop",
                "share/mime/packages/halcosa.xml",
                "share/icons/hicolor/scalable/apps/halcosa.svg",
                "share/man/man1/HalcosaRendering.1.gz"]
    expected += ["share/halcosa/DataSets/%s.%s" % (name, extension)
                 for name in SAMPLES for extension in ("vt", "raw", "plot")] + \
        ["share/halcosa/DataSets/ct_head.nii.gz", "share/halcosa/DataSets/ct_head.plot"]
    expected += ["share/halcosa/Resources/Presets/%s" % name for name in PRESETS]
    for relative in expected:
        check(os.path.isfile(os.path.join(prefix, relative)), "installed: " + relative)
    for program in ("bin/HalcosaRendering", "bin/HalcosaReader"):
        check(os.access(os.path.join(prefix, program), os.X_OK), program + " is executable")
    for size in ICON_SIZES:
        path = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/halcosa.png" % (size, size))
        check(os.path.isfile(path) and png_size(path) == (size, size),
              "icon %dx%d is a PNG of that size" % (size, size))


def check_desktop_integration(prefix, scratch):
    share = os.path.join(prefix, "share")
    desktop = os.path.join(share, "applications/halcosa.desktop")
    result = run(["desktop-file-validate", desktop])
    # Hints (two main categories: Graphics and Science) are allowed; errors and warnings not.
    complaints = [line for line in (result.stdout + result.stderr).splitlines()
                  if "error:" in line or "warning:" in line]
    check(result.returncode == 0 and not complaints,
          "desktop-file-validate: " + (result.stdout + result.stderr))

    entry = {}
    with open(desktop, encoding="utf-8") as f:
        for line in f:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    check(entry.get("Exec") == "HalcosaRendering %F", "Exec opens the files given to it")
    check(entry.get("Icon") == "halcosa", "Icon names the installed icon")

    mime_xml = os.path.join(share, "mime/packages/halcosa.xml")
    result = run(["xmllint", "--noout", mime_xml])
    check(result.returncode == 0 and not result.stderr, "xmllint: " + result.stderr)

    # The database built from our file alone must hold our types; every type the desktop
    # entry claims must exist there or in the system's database.
    result = run(["update-mime-database", os.path.join(share, "mime")])
    check(result.returncode == 0, "update-mime-database: " + result.stderr)
    known = set()
    for types_file in (os.path.join(share, "mime/types"), "/usr/share/mime/types"):
        if os.path.isfile(types_file):
            with open(types_file) as f:
                known.update(line.strip() for line in f)
    claimed = [t for t in entry.get("MimeType", "").split(";") if t]
    check("application/x-halcosa-volume" in claimed and "application/x-halcosa-plot" in claimed,
          "the desktop entry claims .vt and .plot: %s" % claimed)
    for mime_type in claimed:
        check(mime_type in known, "the desktop entry's type %s is defined" % mime_type)

    # The installed samples are recognised by the file types, as a file manager sees them.
    env = dict(os.environ, XDG_DATA_DIRS=share + ":/usr/share",
               XDG_DATA_HOME=os.path.join(scratch, "data-home"))
    samples = os.path.join(share, "halcosa/DataSets")
    cases = [("head.vt", "application/x-halcosa-volume"),
             ("head.plot", "application/x-halcosa-plot")]
    for name, mime_type in cases:
        result = run(["gio", "info", "-a", "standard::content-type", os.path.join(samples, name)],
                     env=env)
        check("standard::content-type: " + mime_type in result.stdout,
              "%s is %s: %s%s" % (name, mime_type, result.stdout, result.stderr))


def check_manual_page(prefix):
    page = os.path.join(prefix, "share/man/man1/HalcosaRendering.1.gz")
    result = run(["man", "-l", "--warnings", "-E", "UTF-8", page],
                 env=dict(os.environ, MANWIDTH="80"))
    check(result.returncode == 0 and result.stderr == "", "man -l --warnings: " + result.stderr)
    for heading in ["SYNOPSIS", "OPTIONS", "KEYS AND MOUSE", "FILES", "ENVIRONMENT",
                    "EXIT STATUS"]:
        check(heading in result.stdout, "the manual page has " + heading)
    check("@PROJECT_VERSION@" not in result.stdout, "the manual page names the version")


def check_installed_program_runs(prefix, scratch):
    """Starts the installed program from an empty folder; its plot shows the installed grid."""
    write_bmp(os.path.join(prefix, "share/halcosa/Resources/grid.bmp"), GRID_SIZE, MARKER)
    elsewhere = os.path.join(scratch, "elsewhere")
    os.mkdir(elsewhere)
    if not check(not windows_named(WINDOW_TITLE), "no other program window on the display"):
        return
    log_path = os.path.join(scratch, "program.log")
    with open(log_path, "w") as log:
        program = subprocess.Popen([os.path.join(prefix, "bin/HalcosaRendering")], cwd=elsewhere,
                                   stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
    try:
        marked = 0
        deadline = time.monotonic() + START_DEADLINE
        while time.monotonic() < deadline and program.poll() is None:
            if windows_named(WINDOW_TITLE):
                image = screenshot()
                marked = count_colour(image, MARKER) if image else 0
                if marked >= GRID_SIZE[0] * GRID_SIZE[1] // 2:
                    break
            time.sleep(1.0)
        check(program.poll() is None, "the installed program keeps running")
        check(marked >= GRID_SIZE[0] * GRID_SIZE[1] // 2,
              "the plot shows the installed grid image (%d marker pixels)" % marked)
        check(not windows_named("ERROR"), "no error box")
    finally:
        if program.poll() is None:
            os.killpg(program.pid, signal.SIGTERM)
            try:
                program.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(program.pid, signal.SIGKILL)
                program.wait()
    with open(log_path, errors="replace") as f:
        output = f.read()
    complaints = [line for line in output.splitlines()
                  if any(word in line for word in ("rror", "CRITICAL", "arning", "annot"))]
    check(not complaints, "the program complained: " + "\n".join(complaints))


def main():
    if len(sys.argv) < 2:
        print("usage: test_install.py BUILD_DIR [CMAKE]", file=sys.stderr)
        return 2
    build = sys.argv[1]
    cmake = sys.argv[2] if len(sys.argv) > 2 else "cmake"
    scratch = tempfile.mkdtemp(prefix="halcosa-install-")
    try:
        prefix = os.path.join(scratch, "prefix")
        result = run([cmake, "--install", build, "--prefix", prefix])
        if not check(result.returncode == 0, "cmake --install: " + result.stdout + result.stderr):
            return 1
        check_files(prefix)
        check_desktop_integration(prefix, scratch)
        check_manual_page(prefix)
        check_installed_program_runs(prefix, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failed" % len(failures) if failures else "all install checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
