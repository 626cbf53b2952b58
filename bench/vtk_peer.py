#!/usr/bin/python3
# The peer of the frame benchmarks: VTK's GPU ray caster drawing the same 8-bit data set with an
# equivalent transfer function, offscreen at the same size and from the same view, with the
# sample distance set so that a ray through the volume takes about as many samples as we draw
# planes. Prints the mean frame time. Needs Debian's python3-vtk9 (run with /usr/bin/python3,
# whose packages it extends) and an X display with GLX.
import argparse
import math
import sys
import time

try:
    from vtkmodules.vtkCommonCore import vtkVersion
    from vtkmodules.vtkIOImage import vtkImageReader2
    from vtkmodules.vtkRenderingCore import (vtkColorTransferFunction, vtkRenderWindow,
                                             vtkRenderer, vtkVolume, vtkVolumeProperty)
    from vtkmodules.vtkCommonDataModel import vtkPiecewiseFunction
    from vtkmodules.vtkRenderingVolumeOpenGL2 import vtkOpenGLGPUVolumeRayCastMapper
    import vtkmodules.vtkRenderingOpenGL2  # noqa: F401 (registers the OpenGL classes)
except ImportError as error:
    sys.exit("vtk_peer: VTK for Python is missing (Debian package python3-vtk9; run with "
             "/usr/bin/python3): %s" % error)


def read_plot(path):
    """The four channels of a .plot file: {'r': [(data value, value), ...], ...}."""
    words = open(path).read().split()
    channels = {}
    i = 0
    while i < len(words):
        tag, count = words[i], int(words[i + 1])
        i += 2
        points = []
        for _ in range(count):
            points.append((int(words[i]), float(words[i + 1])))
            i += 2
        channels[tag] = points
    return channels


def sample(points):
    """256 samples of a channel, as the program samples it: linear between control points."""
    table = []
    for (d0, v0), (d1, v1) in zip(points, points[1:]):
        for j in range(d1 - d0):
            table.append(v0 + (v1 - v0) * j / (d1 - d0))
    table.append(points[-1][1])
    return table[:256]


def write_movie(window, camera, folder, frames):
    """Turns the camera a whole circle in `frames` steps; each frame is drawn, read back and
    written as turn_NNNN.png in folder (VTK's own movie writers are not in every build)."""
    import os
    from vtkmodules.vtkRenderingCore import vtkWindowToImageFilter
    from vtkmodules.vtkIOImage import vtkPNGWriter
    os.makedirs(folder, exist_ok=True)
    grab = vtkWindowToImageFilter()
    grab.SetInput(window)
    grab.ReadFrontBufferOff()
    writer = vtkPNGWriter()
    writer.SetInputConnection(grab.GetOutputPort())
    start = time.perf_counter()
    for frame in range(frames):
        if frame:
            camera.Azimuth(360.0 / frames)
        window.Render()
        grab.Modified()
        writer.SetFileName(os.path.join(folder, "turn_%04d.png" % (frame + 1)))
        writer.Write()
    seconds = time.perf_counter() - start
    print("vtk_version %s" % vtkVersion.GetVTKVersion())
    print("vtk_movie_frames %d" % frames)
    print("vtk_movie_frame_s %.4f" % (seconds / frames))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--raw", required=True, help="8-bit samples, x fastest")
    parser.add_argument("--size", type=int, nargs=3, required=True, metavar=("W", "H", "D"))
    parser.add_argument("--plot", required=True, help="transfer function (.plot)")
    parser.add_argument("--width", type=int, default=640)
    parser.add_argument("--height", type=int, default=480)
    parser.add_argument("--samples", type=int, default=512,
                        help="samples along a ray through the volume's middle")
    parser.add_argument("--frames", type=int, default=10)
    parser.add_argument("--png", help="also write the last frame to this PNG file")
    parser.add_argument("--movie", metavar="FOLDER",
                        help="instead: a whole turn of --movie-frames frames about the vertical "
                             "axis, each read back and written as a PNG into FOLDER, as a movie "
                             "is made; prints the seconds per frame")
    parser.add_argument("--movie-frames", type=int, default=360)
    parser.add_argument("--shade", choices=("on", "off"), default="on",
                        help="light the samples as the program does (VTK then takes the gradients "
                             "in the shader), or show the transfer function's colours unlit")
    args = parser.parse_args()
    w, h, d = args.size

    reader = vtkImageReader2()
    reader.SetFileName(args.raw)
    reader.SetFileDimensionality(3)
    reader.SetDataScalarTypeToUnsignedChar()
    reader.SetNumberOfScalarComponents(1)
    reader.SetDataExtent(0, w - 1, 0, h - 1, 0, d - 1)
    reader.SetDataSpacing(1, 1, 1)
    # The file's first row is y = 0, at the bottom, as the program shows it.
    reader.SetFileLowerLeft(1)
    reader.Update()

    channels = read_plot(args.plot)
    red, green, blue, alpha = (sample(channels[c]) for c in "rgba")
    colour = vtkColorTransferFunction()
    opacity = vtkPiecewiseFunction()
    for v in range(256):
        colour.AddRGBPoint(v, red[v], green[v], blue[v])
        opacity.AddPoint(v, alpha[v])
    prop = vtkVolumeProperty()
    prop.SetColor(colour)
    prop.SetScalarOpacity(opacity)
    # The program's opacities are per plane, about one sample apart at 256 planes through 256
    # samples: per unit distance of one sample here.
    prop.SetScalarOpacityUnitDistance(1.0)
    prop.SetInterpolationTypeToLinear()
    # One diffuse light and an ambient of 0.1, as the program's shader.
    if args.shade == "on":
        prop.ShadeOn()
        prop.SetAmbient(0.1)
        prop.SetDiffuse(0.9)
        prop.SetSpecular(0.0)
    else:
        prop.ShadeOff()

    mapper = vtkOpenGLGPUVolumeRayCastMapper()
    mapper.SetInputConnection(reader.GetOutputPort())
    mapper.SetAutoAdjustSampleDistances(0)
    # The program's cube spans the largest side; a ray through the middle crosses that side.
    side = max(w, h, d)
    mapper.SetSampleDistance(side / float(args.samples))
    volume = vtkVolume()
    volume.SetMapper(mapper)
    volume.SetProperty(prop)

    renderer = vtkRenderer()
    renderer.AddVolume(volume)
    renderer.SetBackground(0, 0, 0)
    window = vtkRenderWindow()
    window.SetOffScreenRendering(1)
    window.SetSize(args.width, args.height)
    window.AddRenderer(renderer)

    # The program's start-up view: the eye at (0, 1, 5) half-sides from the centre, looking at
    # it, vertical field of view 2 atan(0.5).
    camera = renderer.GetActiveCamera()
    centre = ((w - 1) / 2.0, (h - 1) / 2.0, (d - 1) / 2.0)
    half = side / 2.0
    camera.SetFocalPoint(*centre)
    camera.SetPosition(centre[0], centre[1] + half, centre[2] + 5 * half)
    camera.SetViewUp(0, 1, 0)
    camera.SetViewAngle(2 * math.degrees(math.atan(0.5)))
    camera.SetClippingRange(0.5 * half, 20 * half)

    window.Render()
    window.WaitForCompletion()
    if args.movie:
        write_movie(window, camera, args.movie, args.movie_frames)
        return
    times = []
    for frame in range(args.frames + 2):
        # A small turn each frame, as a user's view changes, so nothing is reused.
        camera.Azimuth(0.5 if frame % 2 else -0.5)
        start = time.perf_counter()
        window.Render()
        window.WaitForCompletion()
        times.append(time.perf_counter() - start)
    if args.png:
        from vtkmodules.vtkRenderingCore import vtkWindowToImageFilter
        from vtkmodules.vtkIOImage import vtkPNGWriter
        grab = vtkWindowToImageFilter()
        grab.SetInput(window)
        grab.Update()
        writer = vtkPNGWriter()
        writer.SetFileName(args.png)
        writer.SetInputConnection(grab.GetOutputPort())
        writer.Write()
    times = sorted(times[2:])
    mean = sum(times) / len(times)
    print("vtk_version %s" % vtkVersion.GetVTKVersion())
    print("vtk_mapper %s" % mapper.GetClassName())
    renderers = [line.split(":", 1)[1].strip() for line in window.ReportCapabilities().splitlines()
                 if line.startswith("OpenGL renderer string")]
    print("vtk_gl_renderer %s" % (renderers[0] if renderers else "unknown"))
    print("vtk_sample_distance %g" % mapper.GetSampleDistance())
    print("vtk_shade %s" % args.shade)
    print("vtk_frame_ms %.3f" % (1000.0 * mean))
    print("vtk_median_ms %.3f" % (1000.0 * times[len(times) // 2]))


if __name__ == "__main__":
    main()
