#pragma once
// The PPD of a model of the model table: its driver name as NickName (so that the filter and the back-end
// find the model from the queue's make and model), the model's paper widths with their printable widths in a
// few label lengths and the forms of its presets, the head's resolution, the colour option the filter reads,
// and the filter for PDF and CUPS raster jobs.

#include "CommLib/ModelDefinition.h"

#include <map>
#include <span>
#include <string>

namespace ppd {

// The PPD's file name for a driver name ("DNL KBX576VQ" -> "KBX576VQ.ppd").
std::string ppdFileName(const std::u16string& driverName);

// texts: the UI plug-in's strings by id (the preferences' texts of the driver's own settings).
std::string ppdText(const ModelListEntry& model, const std::map<unsigned, std::string>& texts = {});

// The printer description KbxVq.gpd (the driver folder's 3/): its version line, the resolution and the forms
// the models' PPDs offer (label stocks and the presets' forms), under the PPDs' paper names, and the device
// faces. deviceFaces: the lines of the driver's device-face table (DeviceFaces.txt: id, family, PostScript
// name, cell width and height, bold, separated by tabs); each becomes a "*DeviceFace:" line.
std::string gpdText(std::span<const ModelListEntry> models, const std::string& version,
                    const std::string& deviceFaces = {});

} // namespace ppd
