// A scene handed to ParaView: a Python script for pvbatch that draws the same view of the same
// data; needing no window.
#pragma once

#include <cstdint>
#include <string>

#include "SceneFile.h"
#include "VolumePlacement.h"

// What the export needs to know about the data set as the program loaded it.
struct ParaViewData
{
    // The data set's file as the program opened it (for ".vt" data the description file).
    std::string path;
    // VolumeInfo::format: "Volume Texture", "MetaImage", "NIfTI", "NRRD" or "DICOM".
    std::string format;
    // For "Volume Texture": the raw file the description names, resolved to a path. The script
    // reads its first width x height x depth bytes as the samples, as the program does.
    std::string rawFile;
    // Samples along the file's index axes 0, 1, 2 (at least 1 each) and the millimetres between
    // them (positive and finite; 1 for ".vt" data), before any halving for the texture.
    uint32_t dimensions[3] = {1, 1, 1};
    double spacing[3] = {1.0, 1.0, 1.0};
    // The physical values mapped onto the transfer function's 0..255 (VolumeInfo minimum and
    // maximum); for data stored directly (".vt", plain uint8) 0 and 255.
    double minimum = 0.0;
    double maximum = 255.0;
    // How the program shows the index axes (AxisMap of the io layer): display axis a (x right,
    // y up, z toward the viewer) runs along index axis displaySource[a], backwards when
    // displayFlipped[a]. The identity for ".vt" data.
    uint32_t displaySource[3] = {0, 1, 2};
    bool displayFlipped[3] = {false, false, false};
};

// The result of an export.
struct ParaViewExport
{
    // The Python text for pvbatch or pvpython (ParaView 5.11, "from paraview.simple import *").
    // It runs unchanged on one rank or on several ("mpiexec -n 2 pvbatch OUT.py"). Its first
    // line declares it UTF-8, and it is printable ASCII and '\n' alone: names and paths of any
    // bytes go into comments with those outside 0x20..0x7E and the backslash as \xNN, and into
    // bytes literals decoded with os.fsdecode.
    std::string script;
    // The picture the script saves: OUT.png beside the script (found from the script's own
    // place when it runs, so the folder may move with its files).
    std::string imagePath;
    // ParaView's readers of NIfTI, NRRD and DICOM do not read every such file on several MPI
    // ranks (its NIfTI plugin reads no ".nii.gz" and fails on two ranks). For these formats
    // the script reads a MetaImage copy instead, OUT.mha beside the script, which the
    // caller (the io layer) must write once before the script runs: the samples in the file's
    // own index order (DimSize = dimensions), their physical values (the file's rescale
    // applied), ElementSpacing = spacing, Offset 0 0 0 and the file's direction as
    // TransformMatrix. ParaView's MetaImage reader ignores TransformMatrix; the script places
    // the camera for the index axes itself. writeMetaImage false: metaImagePath is empty and the
    // script reads the data set's own file.
    bool writeMetaImage = false;
    std::string metaImagePath;
};

// Writes the script that shows `scene` of `data` as the program would: the same reader's data,
// the transfer function over the physical values (data value d of a channel sits at minimum +
// d x (maximum - minimum) / 255, the 256 table entries the program samples, linear between),
// opacities per plane spacing (OPACITY_REFERENCE_PLANES planes when opacity correction is on,
// the scene's plane count otherwise) turned into ParaView's per-unit-distance opacity, the
// camera (eye, target, up, the program's 53.13-degree vertical view angle) carried from the
// program's cube [-1, 1]^3 onto ParaView's world coordinates (origin + index x spacing, the
// origin read from the data when the script runs), the crop (to whole samples: those whose
// centres lie in the crop box), the background colour and the image size. Where the program's
// display axes are a mirror image of the index axes, ParaView draws the mirrored view and the
// script mirrors the saved picture back. Lighting is not carried over (ParaView's volume
// shading differs from the program's lit planes).
// `scriptPath` is where the caller will write the script; OUT.png and OUT.mha take its name.
// False, with one sentence in *error, when the data facts are unusable (a zero dimension, a
// spacing that is not positive and finite, displaySource no permutation, a range that is not
// finite, an unknown format, or ".vt" data without its raw file).
bool ExportParaView(const Scene& scene, const ParaViewData& data, const std::string& scriptPath,
                    ParaViewExport* result, std::string* error);

// The affine map from the program's display cube onto ParaView's world coordinates less the
// data's origin: world[axis[a]] = origin[axis[a]] + scale[a] x p[a] + offset[a] for a point p
// of the cube. |scale[a]| is the same on all three axes (the program keeps the data's
// proportions); a negative scale is a flipped axis. For the script and its tests.
struct DisplayToWorld
{
    uint32_t axis[3] = {0, 1, 2};
    double scale[3] = {1.0, 1.0, 1.0};
    double offset[3] = {0.0, 0.0, 0.0};
    // True when the map is a mirror image (an odd count of flips and axis swaps).
    bool mirrored = false;
};
DisplayToWorld DisplayToWorldMap(const ParaViewData& data);

// Where the program puts the data set in its cube: PhysicalBox of the display-order dimensions
// and spacings (the centred box of a ".vt" data set, whose spacing is 1), as a load gives it.
VolumeBox DisplayBox(const ParaViewData& data);
