#!/usr/bin/env python3
"""Exports scenes with the program itself (--export-paraview), runs the scripts with pvbatch on
one MPI rank and on two, and compares ParaView's pictures with the program's own pictures of
the same scenes (--render): the same silhouette and close colours. For the phantoms, ParaView's
silhouette is also compared with the one the program's camera gives analytically.

Usage: check_paraview_export.py PROGRAM EXPORT_SCENE WORK_FOLDER DATASETS_FOLDER
Exits 77 (skipped) with a message when pvbatch, mpiexec or Xvfb is missing;
scripts/install-paraview.sh installs ParaView and Open MPI.
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

SKIPPED = 77
# Share of the union of the expected and the drawn silhouettes that both must cover.
MIN_OVERLAP = 0.85
# The same between ParaView's picture and the program's own.
MIN_PROGRAM_OVERLAP = 0.8
# Largest mean difference of chromaticity (each channel's share of the pixel's sum, 0..1)
# between ParaView's picture and the program's over the pixels both cover. The program lights
# its samples (the tests' scenes have no ambient term, so the light scales brightness only) and
# ParaView draws them unlit: their colours are compared, not their brightness.
MAX_COLOUR_DIFFERENCE = 0.05
# The pictures of one rank and of two must agree more closely still.
MIN_RANK_OVERLAP = 0.97
# A pixel brighter than this (0..255, the largest of its channels) belongs to the phantom.
THRESHOLD = 60


def read_png(path):
    """Width, height and (red, green, blue) per pixel, rows top to bottom, of an 8-bit,
    non-interlaced grey, RGB or RGBA PNG file."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ' is no PNG file')
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(path + ': unsupported PNG layout')
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    pixels = []
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                row[i] = (row[i] + predictor) & 0xFF
        for x in range(width):
            if channels <= 2:
                pixels.append((row[x * channels],) * 3)
            else:
                pixels.append(tuple(row[x * channels:x * channels + 3]))
        previous = row
    return width, height, pixels


def read_pgm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b'P5':
        raise ValueError(path + ' is no binary PGM file')
    width, height = int(fields[1]), int(fields[2])
    return width, height, list(data[len(data) - width * height:])


def overlap(a, b):
    both = sum(1 for x, y in zip(a, b) if x and y)
    either = sum(1 for x, y in zip(a, b) if x or y)
    return both / either if either else 1.0


def colour_difference(a, b, mask):
    """The mean over the masked pixels of the largest difference of chromaticity."""
    total, count = 0.0, 0
    for p, q, covered in zip(a, b, mask):
        if not covered:
            continue
        sp, sq = sum(p), sum(q)
        if not sp or not sq:
            continue
        total += max(abs(x / sp - y / sq) for x, y in zip(p, q))
        count += 1
    return total / count if count else 1.0


def mean_colour(pixels, mask):
    covered = [p for p, m in zip(pixels, mask) if m]
    if not covered:
        return (0, 0, 0)
    return tuple(round(sum(p[i] for p in covered) / len(covered)) for i in range(3))


def run_program(program, arguments, folder, environment):
    """Runs the program in folder; its output, or None with the failure printed."""
    result = subprocess.run([program] + arguments, cwd=folder, env=environment,
                            capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        print('FAILED %s: HalcosaRendering %s ended with %d:\n%s%s' % (
            os.path.basename(folder), ' '.join(arguments), result.returncode, result.stdout,
            result.stderr))
        return None
    return result.stdout + result.stderr


def start_display():
    """A private Xvfb on a free display (pvbatch of this build needs an X server)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1600x1200x24',
         '+extension', 'GLX', '-nolisten', 'tcp'],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b''
    while not number.endswith(b'\n'):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        raise RuntimeError('Xvfb did not start')
    return server, ':' + number.decode().strip()


# What a rank logs when its check of the X server's OpenGL failed; that rank then never joins
# the others' volume render and the job waits until it is ended.
NO_REMOTE_RENDERING = 'require remote rendering which, however, is not available'
# Tries of one run when that happened (now and then on llvmpipe under Xvfb).
TRIES = 5


def run_case(folder, ranks, pvbatch, mpiexec, environment):
    image = os.path.join(folder, 'view.png')
    command = [pvbatch, 'view.py']
    if ranks > 1:
        command = [mpiexec, '--allow-run-as-root', '--oversubscribe', '-n', str(ranks)] + command
    for attempt in range(1, TRIES + 1):
        if os.path.exists(image):
            os.remove(image)
        process = subprocess.Popen(command, cwd=folder, env=environment,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            output, _ = process.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            # mpiexec passes SIGTERM on to its ranks; SIGKILL would leave them running.
            process.terminate()
            try:
                output, _ = process.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                output, _ = process.communicate()
            log = output.decode(errors='replace')
            if NO_REMOTE_RENDERING in log and attempt < TRIES:
                print('note: %s on %d rank(s): a rank found no OpenGL and the job hung; '
                      'trying again' % (os.path.basename(folder), ranks))
                continue
            return None, 'pvbatch on %d rank(s) did not finish within 120 s:\n%s' % (
                ranks, log[-3000:])
        if (process.returncode != 0 or not os.path.exists(image)) and attempt < TRIES:
            # The same failed OpenGL check on one rank can also end the job with an abort in
            # MPI rather than a wait, and a single pvbatch with an abort in its first window
            # (vtkXOpenGLRenderWindow::CreateAWindow); a fault of the script fails every try.
            print('note: %s on %d rank(s): pvbatch failed (exit %d); trying again' % (
                os.path.basename(folder), ranks, process.returncode))
            continue
        if process.returncode != 0 or not os.path.exists(image):
            log = output.decode(errors='replace')[-3000:]
            return None, 'pvbatch on %d rank(s) failed (exit %d):\n%s' % (
                ranks, process.returncode, log)
        return read_png(image), None
    return None, 'unreachable'


def check_case(folder, program, pvbatch, mpiexec, environment):
    """Exports and draws the scene of one case and compares the pictures; (passed, failed)."""
    case = os.path.basename(folder)
    passed = failed = 0
    # The export needs no display at all.
    headless = {k: v for k, v in environment.items() if k != 'DISPLAY'}
    exported = run_program(program, ['--export-paraview', 'view.py', '--scene', 'view.hscene'],
                           folder, headless)
    drawn = run_program(program, ['--render', 'ours.png', '--scene', 'view.hscene'], folder,
                        environment)
    if exported is None or drawn is None:
        return 0, 1
    # Only the formats ParaView cannot read in parallel get a copy, and the export says so.
    copy = os.path.exists(os.path.join(folder, 'view.mha'))
    wants_copy = any(os.path.exists(os.path.join(folder, n))
                     for n in ('phantom.nii',)) or case == 'sample'
    if copy != wants_copy or (copy and 'MetaImage' not in exported):
        print('FAILED %s: MetaImage copy written: %s, expected: %s; the export said:\n%s' % (
            case, copy, wants_copy, exported))
        failed += 1
    ours_w, ours_h, ours = read_png(os.path.join(folder, 'ours.png'))
    ours_mask = [max(p) > THRESHOLD for p in ours]
    expected_mask = None
    if os.path.exists(os.path.join(folder, 'expected.pgm')):
        _, _, expected = read_pgm(os.path.join(folder, 'expected.pgm'))
        expected_mask = [v > 127 for v in expected]
    masks = {}
    for ranks in (1, 2):
        name = '%s on %d rank(s)' % (case, ranks)
        picture, error = run_case(folder, ranks, pvbatch, mpiexec, environment)
        if error:
            print('FAILED %s: %s' % (name, error))
            failed += 1
            continue
        w, h, pixels = picture
        mask = [max(p) > THRESHOLD for p in pixels]
        covered = sum(mask)
        problems = []
        if (w, h) != (ours_w, ours_h):
            problems.append('picture is %dx%d, not %dx%d' % (w, h, ours_w, ours_h))
        if covered < 0.005 * w * h:
            problems.append('picture is empty (%d pixels drawn)' % covered)
        share = overlap(mask, ours_mask)
        both = [a and b for a, b in zip(mask, ours_mask)]
        colour = colour_difference(pixels, ours, both)
        figures = 'overlap with the program %.3f, colour difference %.3f (mean %s, ours %s)' % (
            share, colour, mean_colour(pixels, both), mean_colour(ours, both))
        if share < MIN_PROGRAM_OVERLAP:
            problems.append('overlap with the program %.3f below %.2f' % (
                share, MIN_PROGRAM_OVERLAP))
        if colour > MAX_COLOUR_DIFFERENCE:
            problems.append('colour difference %.3f above %.2f' % (colour, MAX_COLOUR_DIFFERENCE))
        if expected_mask is not None:
            expected_share = overlap(mask, expected_mask)
            figures += ', overlap with the silhouette %.3f' % expected_share
            if expected_share < MIN_OVERLAP:
                problems.append('silhouette overlap %.3f below %.2f' % (
                    expected_share, MIN_OVERLAP))
        masks[ranks] = mask
        shutil.copy(os.path.join(folder, 'view.png'),
                    os.path.join(folder, 'view-%d.png' % ranks))
        if problems:
            print('FAILED %s: %s (%s)' % (name, '; '.join(problems), figures))
            failed += 1
        else:
            print('ok %s: %s, %d pixels drawn' % (name, figures, covered))
            passed += 1
    if len(masks) == 2:
        share = overlap(masks[1], masks[2])
        if share < MIN_RANK_OVERLAP:
            print('FAILED %s: one rank and two ranks differ (overlap %.3f)' % (case, share))
            failed += 1
        else:
            print('ok %s: one and two ranks agree (overlap %.3f)' % (case, share))
            passed += 1
    return passed, failed


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    program, export_scene, work, datasets = sys.argv[1:5]
    pvbatch, mpiexec, xvfb = (shutil.which(n) for n in ('pvbatch', 'mpiexec', 'Xvfb'))
    if not (pvbatch and mpiexec and xvfb):
        missing = [n for n, p in (('pvbatch', pvbatch), ('mpiexec', mpiexec), ('Xvfb', xvfb))
                   if not p]
        print('skipped: %s not installed (scripts/install-paraview.sh installs ParaView and '
              'Open MPI)' % ', '.join(missing))
        return SKIPPED

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    subprocess.run([export_scene, work, os.path.join(datasets, 'ct_head.nii.gz'),
                    os.path.join(datasets, 'ct_head.plot')], check=True)

    server, display = start_display()
    environment = dict(os.environ, DISPLAY=display, OMPI_MCA_rmaps_base_oversubscribe='1')
    # Mesa's llvmpipe reports an OpenGL version below the one ParaView's capability check asks
    # for; ParaView then takes remote rendering for unavailable and two ranks wait forever in
    # their first volume render.
    environment['MESA_GL_VERSION_OVERRIDE'] = '3.3'
    passed = failed = 0
    try:
        # pvbatch without ParaView's Python module (Debian's python3-paraview, which the VTK
        # module of the benchmarks replaces) cannot run any script: that is a missing package,
        # not a failure of the export.
        probe = os.path.join(work, 'probe.py')
        with open(probe, 'w') as f:
            f.write('import paraview.simple\n')
        result = subprocess.run([pvbatch, probe], env=environment, capture_output=True,
                                text=True, timeout=120)
        os.remove(probe)
        if "No module named 'paraview'" in result.stderr + result.stdout:
            print("skipped: pvbatch has no 'paraview' Python module (python3-paraview; "
                  'scripts/install-paraview.sh installs it)')
            return SKIPPED
        for case in sorted(os.listdir(work)):
            p, f = check_case(os.path.join(work, case), program, pvbatch, mpiexec, environment)
            passed += p
            failed += f
    finally:
        server.terminate()
        server.wait()
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
