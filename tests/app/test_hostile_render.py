#!/usr/bin/env python3
"""Files that lie, through "--render" as a user runs it: each refused with its message or drawn,
none waits for ever, and a load stays within its memory budget (the peak of the whole process
tree: the program and its reader). The large files are sparse, so the fixtures stay small.

Usage: test_hostile_render.py PROGRAM   (under an X server, as the other window tests)
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import time
import zlib

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "HalcosaRendering"
FAILURES = []
MiB = 1024 * 1024


def check(condition, text):
    if not condition:
        FAILURES.append(text)
        print("FAILED: " + text)


def nifti(dims, datatype=4, bitpix=16, offset=352.0, slope=1.0, samples=b""):
    header = bytearray(352)
    struct.pack_into("<i", header, 0, 348)
    struct.pack_into("<8h", header, 40, 3, dims[0], dims[1], dims[2], 1, 1, 1, 1)
    struct.pack_into("<hh", header, 70, datatype, bitpix)
    struct.pack_into("<4f", header, 76, 1.0, 1.0, 1.0, 1.0)
    struct.pack_into("<fff", header, 108, offset, slope, 0.0)
    header[344:348] = b"n+1\0"
    return bytes(header) + samples


def ramp(count):
    return b"".join(struct.pack("<h", (i * 7) % 900) for i in range(count))


def tree_peak(root):
    """The sum over the process and its descendants of each one's peak resident memory
    (VmHWM), as last seen: an upper bound of what the tree held at once."""
    peaks = {}
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(name))
        except OSError:
            continue
    stack = [root]
    while stack:
        pid = stack.pop()
        stack.extend(children.get(pid, []))
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peaks[pid] = int(line.split()[1]) * 1024
        except OSError:
            pass
    return peaks


def render(path, out, budget=None, timeout=120):
    """Runs "--render"; returns (exit status or None on a hang, standard error, tree peak)."""
    env = dict(os.environ)
    if budget is not None:
        env["HALCOSA_MEMORY_BUDGET"] = str(budget)
    process = subprocess.Popen([PROGRAM, "--render", out, path], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    seen = {}
    start = time.time()
    while process.poll() is None:
        for pid, peak in tree_peak(process.pid).items():
            seen[pid] = max(seen.get(pid, 0), peak)
        if time.time() - start > timeout:
            process.kill()
            process.wait()
            return None, process.stderr.read().decode("utf-8", "replace"), sum(seen.values())
        time.sleep(0.005)
    return process.returncode, process.stderr.read().decode("utf-8", "replace"), sum(seen.values())


def main():
    folder = tempfile.mkdtemp(prefix="halcosa-hostile-render-")
    at = lambda name: os.path.join(folder, name)
    out = at("out.png")

    def write(name, data):
        with open(at(name), "wb") as f:
            f.write(data)
        return at(name)

    noise = random.Random(7)
    bytes_of = lambda count: bytes(noise.getrandbits(8) for _ in range(count))
    noisy = nifti((24, 24, 24), samples=bytes_of(24 * 24 * 24 * 2))
    packed = bytearray(zlib.compress(noisy, 6)[2:-4])  # raw deflate, wrapped as gzip below
    gz = bytearray(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03" + bytes(packed) +
                   struct.pack("<II", zlib.crc32(noisy), len(noisy)))
    middle = len(gz) // 2
    gz[middle:middle + 4096] = bytes_of(len(gz[middle:middle + 4096]))
    os.mkfifo(at("fifo.raw"))
    os.mkfifo(at("pair.img"))
    pair = bytearray(nifti((4, 4, 4))[:348])
    pair[344:348] = b"ni1\0"
    struct.pack_into("<f", pair, 108, 0.0)

    refusals = [
        ("damaged gzip stream", write("damaged.nii.gz", bytes(gz)), "is damaged: its compressed data"),
        ("random compressed MetaImage",
         write("random.mha", b"ObjectType = Image\nNDims = 3\nDimSize = 8 8 8\nElementType = MET_SHORT\n"
               b"CompressedData = True\nCompressedDataSize = 600\nElementDataFile = LOCAL\n" + bytes_of(600)),
         "is damaged: its compressed data"),
        ("NRRD data file a named pipe",
         write("fifo.nhdr", b"NRRD0004\ntype: int16\ndimension: 3\nsizes: 4 4 4\nencoding: raw\n"
               b"endian: little\ndata file: fifo.raw\n"),
         "its data file fifo.raw is not a regular file"),
        ("Analyze .img a named pipe", write("pair.hdr", bytes(pair)), "its data file pair.img is not a regular file"),
        ("offset far past the end", write("far.nii", nifti((4, 4, 4), offset=2e12, samples=ramp(64))),
         "is truncated: it holds 0 of the 128 bytes"),
        ("spacing nan 0 -inf",
         write("spacing.mha", b"ObjectType = Image\nNDims = 3\nDimSize = 2 2 2\nElementSpacing = nan 0 -inf\n"
               b"ElementType = MET_UCHAR\nElementDataFile = LOCAL\n" + bytes(8)),
         "its header gives a spacing that is not a finite number"),
        ("NIfTI named as MetaImage", write("nifti.mha", nifti((4, 4, 4), samples=ramp(64))),
         "is a NIfTI file, but its name ends in .mha"),
    ]
    for name, path, message in refusals:
        status, errors, _ = render(path, out)
        check(status is not None, "%s: --render did not finish" % name)
        check(status not in (None, 0), "%s: --render succeeded (%r)" % (name, status))
        check(message in errors, "%s: message %r not in %r" % (name, message, errors))
        check(folder not in errors.replace(path, ""), "%s: a private path in %r" % (name, errors))
        check(not os.path.exists(out), "%s: an image was written" % name)

    # Drawn with a note on standard error: values that overflow to infinity.
    overflow = write("overflow.nii", nifti((8, 8, 8), slope=1e38, samples=ramp(512)))
    status, errors, _ = render(overflow, out)
    check(status == 0, "overflowing rescale: status %r, %r" % (status, errors))
    check("not finite" in errors, "overflowing rescale: no note in %r" % errors)

    # A name that is not UTF-8 is opened as the bytes it is.
    strange = os.path.join(folder.encode(), b"\xe9\xff.nii")
    with open(strange, "wb") as f:
        f.write(nifti((8, 8, 8), samples=ramp(512)))
    status, errors, _ = render(strange, out)
    check(status == 0, "non-UTF-8 name: status %r, %r" % (status, errors))
    if os.path.exists(out):
        os.remove(out)

    # Memory: a small file first for the program's own baseline.
    base_status, _, baseline = render(write("small.nii", nifti((8, 8, 8), samples=ramp(512))), out)
    check(base_status == 0, "small file: status %r" % base_status)
    # A 4D NRRD of 30 volumes of 256^3 bytes on a sparse file: only the first volume is read.
    with open(at("series.raw"), "wb") as f:
        f.truncate(256 * 256 * 256 * 30)
    series = write("series.nhdr", b"NRRD0004\ntype: uint8\ndimension: 4\nsizes: 256 256 256 30\n"
                   b"encoding: raw\ndata file: series.raw\n")
    status, errors, peak = render(series, out)
    check(status == 0, "4D NRRD: status %r, %r" % (status, errors))
    # The first volume (16 MiB), its texture (64 MiB) and slabs; never the 480 MiB of the file.
    check(peak - baseline < 200 * MiB, "4D NRRD: the tree held %d MiB above the baseline" % ((peak - baseline) // MiB))
    print("4D NRRD: peak %d MiB, baseline %d MiB" % (peak // MiB, baseline // MiB))
    # 256^3 floats (64 MiB) within a budget of 48 MiB: halved while read, never held whole.
    with open(at("floats.raw"), "wb") as f:
        f.truncate(256 * 256 * 256 * 4)
    floats = write("floats.mhd", b"ObjectType = Image\nNDims = 3\nDimSize = 256 256 256\nElementType = MET_FLOAT\n"
                   b"ElementDataFile = floats.raw\n")
    status, errors, peak = render(floats, out, budget=48 * MiB)
    check(status == 0, "budget: status %r, %r" % (status, errors))
    check(peak - baseline < 48 * MiB, "budget: the tree held %d MiB above the baseline" % ((peak - baseline) // MiB))
    print("floats in a 48 MiB budget: peak %d MiB, baseline %d MiB" % (peak // MiB, baseline // MiB))

    subprocess.call(["rm", "-rf", folder])
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
