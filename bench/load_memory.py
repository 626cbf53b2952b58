#!/usr/bin/env python3
"""Peak memory of the whole process tree (the program and its reader) for "--render" of three
large files made here, against the load's memory budget (half of physical memory unless
HALCOSA_MEMORY_BUDGET says otherwise):

- a 4 MiB gzip NIfTI that unpacks to 2048 x 2048 x 1023 bytes,
- a MetaImage of 1600 x 1600 x 1000 floats on a 10 GB sparse file,
- a 4D NRRD of 512 x 512 x 512 x 120 bytes on a sparse file (only the first volume is read).

Usage: bench/load_memory.py BUILD_DIR [SCRATCH_DIR]   (under an X server; needs ~20 GB of free
disk for nothing but holes, and a few minutes)
"""
import os
import struct
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app"))
import test_hostile_render as hostile  # noqa: E402

MiB = 1024 * 1024


def main():
    build = sys.argv[1]
    hostile.PROGRAM = os.path.join(build, "HalcosaRendering")
    scratch = tempfile.mkdtemp(prefix="halcosa-load-memory-", dir=sys.argv[2] if len(sys.argv) > 2 else None)
    at = lambda name: os.path.join(scratch, name)
    pages = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
    budget = int(os.environ.get("HALCOSA_MEMORY_BUDGET", pages // 2))
    print("budget: %d MiB (physical memory %d MiB)" % (budget // MiB, pages // MiB))

    # gzip of 2048 x 2048 x 1023 bytes of a smooth pattern, streamed out a slice at a time.
    header = bytearray(hostile.nifti((2048, 2048, 1023), datatype=2, bitpix=8))
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    with open(at("big.nii.gz"), "wb") as f:
        f.write(packer.compress(bytes(header)))
        for z in range(1023):
            row = bytes(((x // 64 + z // 64) % 2) * 200 for x in range(2048))
            f.write(packer.compress(row * 2048))
        f.write(packer.flush())
    with open(at("floats.raw"), "wb") as f:
        f.truncate(1600 * 1600 * 1000 * 4)
    with open(at("floats.mhd"), "wb") as f:
        f.write(b"ObjectType = Image\nNDims = 3\nDimSize = 1600 1600 1000\nElementType = MET_FLOAT\n"
                b"ElementDataFile = floats.raw\n")
    with open(at("series.raw"), "wb") as f:
        f.truncate(512 * 512 * 512 * 120)
    with open(at("series.nhdr"), "wb") as f:
        f.write(b"NRRD0004\ntype: uint8\ndimension: 4\nsizes: 512 512 512 120\nencoding: raw\n"
                b"data file: series.raw\n")
    print("%-44s %8s %10s %10s %s" % ("file", "status", "seconds", "peak MiB", "of the budget"))
    for name in ("big.nii.gz", "floats.mhd", "series.nhdr"):
        start = time.time()
        status, errors, peak = hostile.render(at(name), at("out.png"), timeout=1800)
        print("%-44s %8s %10.1f %10d %9.0f %%" % (name, status, time.time() - start, peak // MiB,
                                                   100.0 * peak / budget))
        if errors.strip():
            print("    " + errors.strip())
    os.system("rm -rf '%s'" % scratch)


if __name__ == "__main__":
    main()
