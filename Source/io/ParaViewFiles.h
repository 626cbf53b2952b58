// The files of a view handed to ParaView: the data set's facts read from its file, the pvbatch
// script and, for formats ParaView cannot read on several MPI ranks, a MetaImage copy of the
// samples beside it; needing no window and no GL.
#pragma once

#include <string>

#include "ParaViewExport.h"
#include "SceneFile.h"
#include "VolumeImageFile.h"

// Reads the data set at path (a ".vt" description, any case, or an image file) at full
// resolution and fills *data with its facts as the program loads it. For an image file the
// samples stay in *volume (when not null) for WriteMetaImageCopy; a ".vt" data set reads only
// its description, and its raw file must be a regular file that opens for reading. False with
// one sentence for the user in *error naming the file (the raw file when that is missing).
bool ReadParaViewData(const std::string& path, ParaViewData* data, ScalarVolume* volume,
                      std::string* error);

// Writes path, whole or not at all, as a MetaImage file with its samples inside it
// (ElementDataFile = LOCAL): the volume in its own index order, the physical values (the
// file's rescale applied: integers as MET_SHORT or MET_INT, other values as MET_FLOAT, or
// MET_DOUBLE for float64 samples; samples kept as they are stored where there is no rescale),
// ElementSpacing, Offset 0 0 0 and the direction as TransformMatrix (ITK's order: the
// direction of index axis 0, then 1, then 2). A non-finite value is written as the program
// shows it: NaN as the lowest value, infinities as the end of the range on their side. False
// with one sentence for the user in *error.
bool WriteMetaImageCopy(const ScalarVolume& volume, const std::string& path, std::string* error);

// What an export wrote.
struct ParaViewExportReport
{
    std::string scriptPath;
    std::string imagePath;  // what the script saves when it runs
    // The MetaImage copy beside the script; empty when the script reads the data set's own
    // file.
    std::string metaImagePath;
    std::string format;  // the data set's (ParaViewData::format)
};

// Writes the MetaImage copy of volume (data and volume from ReadParaViewData) when
// ExportParaView asks for one, then the script showing scene, each whole or not at all.
// Refuses a script whose name would be overwritten by what goes with it (a name ending in
// ".png" or ".mha", any case) and a script or copy that would replace the data set itself.
// False with one sentence for the user in *error; nothing is left of a failed export.
bool WriteParaViewFiles(const Scene& scene, const ParaViewData& data, const ScalarVolume& volume,
                        const std::string& scriptPath, ParaViewExportReport* report,
                        std::string* error);
// ReadParaViewData of scene.dataSet, then WriteParaViewFiles.
bool ExportParaViewFiles(const Scene& scene, const std::string& scriptPath,
                         ParaViewExportReport* report, std::string* error);

// The lines that tell the user what an export wrote: the script and how to run it, the
// picture it saves, and the MetaImage copy with why it was written.
std::string ParaViewExportSummary(const ParaViewExportReport& report);
