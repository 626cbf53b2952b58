// Writing a drawn image as a PNG file, whole or not at all.
#include "ImageFile.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "FileAccess.h"

bool WritePngFile(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb,
                  std::string* message)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // The image uses the caller's pixels without copying or freeing them.
    wxImage image(w, h, const_cast<unsigned char*>(rgb.data()), true);
    wxMemoryOutputStream encoded;
    if (!image.IsOk() || !image.SaveFile(encoded, wxBITMAP_TYPE_PNG))
    {
        *message = "Could not save the file '" + path + "': the image could not be encoded";
        return false;
    }
    std::string bytes(encoded.GetLength(), '\0');
    encoded.CopyTo(&bytes[0], bytes.size());
    std::string reason;
    const FileWriteStatus status = WriteFileAtomically(path, bytes, &reason);
    if (status == FileWriteStatus::Ok)
        return true;
    *message = FileWriteMessage(status, path, reason);
    return false;
}
