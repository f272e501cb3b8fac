#pragma once
// What the targets over the label model share: Windows path text to the private root's files, the work
// folder's listing, and labels made through the model's own calls for seeds and checks.

#include "FuzzSupport.h"

#include <filesystem>
#include <string_view>
#include <vector>

class Label;

namespace kbxfuzz {

std::filesystem::path native(std::u16string_view windowsPath);

// The entries of the model's temporary work folder, sorted: what an open must leave as it found.
std::vector<std::filesystem::path> workFolderEntries();

// The settings manager (with the delivered data and so the delivered label types) and the label manager,
// under the private root; false when the delivered label type 40001 is missing.
bool startLabelModel();

// Makes the current label a new label of type 40001 holding one object of every kind and a group of two
// more; with a database link, a text names field 1.
Label& buildEveryKindLabel(bool linkDatabase);

// Label.bin as a save writes it: the header of the file kind, then the label.
Bytes labelBinBytes(const Label& label, bool asTemplate);

} // namespace kbxfuzz
