#pragma once
// File and path helpers of the settings pages: Windows path text as the pages keep it, checked and mapped to
// the files under the system's root, and the plain message box that has no owner window.

#include "CommLib/ErrorCodes.h"

#include <cstdint>
#include <functional>
#include <string>

// Whether the file exists and can be opened for reading (false for folders).
bool IsFileAccessible(const std::u16string& path);
bool IsFolder(const std::u16string& path);
// The reason a file would not be written: true when an existing file refuses writing, or the folder of a
// new one refuses creating files (access denied).
bool IsWriteDenied(const std::u16string& path);
// 1 when the path has a drive and a file name and its folder part holds none of / | ? * ' " > <.
int IsValidFilePath(const std::u16string& path);
// 0 for a name beginning with a space; 1 for an empty name or one of allowed characters only.
int IsValidFileNameChar(const std::u16string& name);
// The folder of a path with its trailing backslash ("" when it has none), and the file part.
std::u16string FolderOfPath(const std::u16string& path);
std::u16string FileOfPath(const std::u16string& path);
// The extension without its dot, as written.
std::u16string ExtensionOfPath(const std::u16string& path);

// The whole file: 0, 244 when it cannot be read.
int ReadWholeFile(const std::u16string& path, std::string& bytes, std::size_t limit = 67108864);
// Written whole or not at all: 0, kMyErrorDiskFull when there is no room for it, 240 when it cannot be
// created or written otherwise.
int WriteWholeFile(const std::u16string& path, const std::string& bytes);

// A plain message box without owner or caption (OK only); tests catch its text.
using PlainMessageSink = std::function<void(const std::u16string& text)>;
void SetPlainMessageSink(PlainMessageSink sink);
void MyMessageBoxPlain(const std::u16string& text);

class CMainApp;
class QWidget;

// The pages' file dialogs (open: 0 save, 1 open, 2 a folder): 1 OK (path set, as Windows path text), 2
// cancelled. Tests install a runner.
using FileDialogRunner = std::function<int(int open, const std::u16string& startFolder,
                                           const std::u16string& fileName, std::u16string& path)>;
void SetFileDialogRunner(FileDialogRunner runner);
int RunFileDialog(int open, const std::u16string& defaultExtension, const std::u16string& fileName,
                  const std::u16string& filter, QWidget* parent, const std::u16string& startFolder,
                  std::u16string& path);
