#!/usr/bin/python3
"""Loading a 512^3 int16 NIfTI volume: our whole load against VTK's NIfTI reader, in one run.

Writes a smooth CT-like int16 volume (VTK's analytic wavelet scaled to -1024..3071) as .nii and
.nii.gz, runs bench_image_load on both (our whole load: read, mapping, gradients, texel
block, upload; and its parts), then reads the same files with vtkNIFTIImageReader in a fresh
process per file and repetition, and prints times, peak memory and the ratios.

    xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
        bench/image_load_peer.py BUILD_DIR [WORK_DIR] [--side N]

VTK comes from Debian's python3-vtk9 (scripts/install-bench-deps.sh); the program never
uses it.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The peak from /proc: ru_maxrss would carry over the high-water mark of the process that
# started this one.
READ_SCRIPT = r"""
import sys, time, vtk
start = time.perf_counter()
reader = vtk.vtkNIFTIImageReader()
reader.SetFileName(sys.argv[1])
reader.Update()
seconds = time.perf_counter() - start
assert reader.GetOutput().GetNumberOfPoints() > 0
peak = [l for l in open("/proc/self/status") if l.startswith("VmHWM:")][0].split()[1]
print(seconds, peak)
"""


def make_files(folder, side):
    import vtk

    source = vtk.vtkRTAnalyticSource()
    half = side // 2
    source.SetWholeExtent(-half, side - half - 1, -half, side - half - 1, -half, side - half - 1)
    source.SetCenter(0, 0, 0)
    source.SetStandardDeviation(0.5)
    source.SetMaximum(255)
    # The wavelet spans roughly 37..277: onto -1024..3071, as Hounsfield units.
    scale = vtk.vtkImageShiftScale()
    scale.SetInputConnection(source.GetOutputPort())
    scale.SetShift(-37.0)
    scale.SetScale(4095.0 / 240.0)
    scale.SetOutputScalarTypeToShort()
    scale.ClampOverflowOn()
    shift = vtk.vtkImageShiftScale()
    shift.SetInputConnection(scale.GetOutputPort())
    shift.SetShift(-1024.0)
    shift.SetOutputScalarTypeToShort()
    shift.ClampOverflowOn()
    shift.Update()
    paths = []
    for name in ("bench_int16.nii", "bench_int16.nii.gz"):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            writer = vtk.vtkNIFTIImageWriter()
            writer.SetInputConnection(shift.GetOutputPort())
            writer.SetFileName(path)
            writer.Write()
        paths.append(path)
    return paths


def vtk_read(path, repetitions):
    times, peaks = [], []
    for _ in range(repetitions):
        output = subprocess.run([sys.executable, "-c", READ_SCRIPT, path], check=True,
                                capture_output=True, text=True).stdout.split()
        times.append(float(output[0]))
        peaks.append(int(output[1]) / 1024.0)
    return min(times), max(peaks)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("work", nargs="?", default=None)
    parser.add_argument("--side", type=int, default=512)
    parser.add_argument("--repetitions", type=int, default=3)
    args = parser.parse_args()
    folder = args.work or tempfile.mkdtemp(prefix="halcosa-image-load-")
    os.makedirs(folder, exist_ok=True)

    paths = make_files(folder, args.side)
    # The program restarts itself with large pages for malloc (see the README); so does this.
    environment = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.hugetlb=1")
    ours = subprocess.run([os.path.join(args.build, "bench_image_load"), *paths,
                           "--benchmark_format=json"], check=True, capture_output=True,
                          text=True, env=environment).stdout
    results = {entry["name"].split("/iterations")[0]: entry
               for entry in json.loads(ours)["benchmarks"]}

    sample_bytes = args.side ** 3 * 2
    block_bytes = args.side ** 3 * 4
    budget = (sample_bytes + block_bytes) * 1.10 / 2 ** 20
    print(f"volume: {args.side}^3 int16 ({sample_bytes / 2**20:.0f} MiB of samples, "
          f"{block_bytes / 2**20:.0f} MiB texel block; peak budget {budget:.0f} MiB)")
    for path in paths:
        name = os.path.basename(path)
        whole = results["WholeLoad/" + name]
        read = results["ReadOnly/" + name]
        fill = results["FillOnly/" + name]
        vtk_seconds, vtk_peak = vtk_read(path, args.repetitions)
        ours_ms = whole["real_time"]
        print(f"\n{name} ({os.path.getsize(path) / 2**20:.0f} MiB on disk)")
        print(f"  ours, whole load      {ours_ms:9.1f} ms")
        print(f"    read alone          {read['real_time']:9.1f} ms")
        print(f"    texel fill alone    {fill['real_time']:9.1f} ms "
              f"({fill['ns_per_sample']:.2f} ns per sample)")
        print(f"  VTK NIfTI reader      {vtk_seconds * 1000:9.1f} ms (best of {args.repetitions})")
        print(f"  ratio ours / VTK      {ours_ms / (vtk_seconds * 1000):9.2f}")
        print(f"  peak memory, ours     {whole['peak_MiB']:9.0f} MiB "
              f"(of which {whole['resident_before_MiB']:.0f} MiB resident before the load; "
              f"reading process {whole['reader_peak_MiB']:.0f} MiB)")
        print(f"  peak memory, VTK      {vtk_peak:9.0f} MiB")


if __name__ == "__main__":
    main()
