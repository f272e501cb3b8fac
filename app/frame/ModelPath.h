#pragma once
// The label model reads and writes paths as Windows text, which the paths layer maps into the suite's
// folders. Paths that come from Linux (the command line, file dialogs, dropped files) are converted here.

#include <filesystem>
#include <string>

// Whether the text is Windows text already: a drive, or backslashes and no slash.
bool isModelPathText(const std::u16string& path);
// Windows text for the model: Windows text (a drive, or backslashes and no slash) as it stands; a Linux path
// (relative ones from the working folder) as its Windows text, a mapped folder's or on the root drive Z:.
// Empty for empty text.
std::u16string modelPathOf(const std::u16string& path);
// The Linux path of model text (empty when it cannot be mapped).
std::filesystem::path nativePathOf(const std::u16string& path);
