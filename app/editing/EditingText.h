#pragma once
// The texts of the object editing dialogs by their string and control ids, from the language library; a
// built-in table stands in when no library is loaded.

#include <QString>

class QWidget;

namespace editing {

// String ids that are not control ids.
inline constexpr int kImportImageTitle = 15100; // title of the image file-open dialog
inline constexpr int kFilterAllImages = 15101;  // 15101 to 15106: the file-type filter pairs
inline constexpr int kFilterGif = 15106;
inline constexpr int kCannotProcessImage = 15400; // warning: an error occurred while processing the image
inline constexpr int kNoReturnAddress = 15403;    // warning: no return address has been registered yet
inline constexpr int kNoCaptureDevice = 15401;    // error: no capture device was found
inline constexpr int kCannotOpenFile = 15402;     // warning: the specified file cannot be opened
inline constexpr int kStringMissing = 15405;      // error: a text could not be loaded
inline constexpr int kNoMoreFieldLinks = 15404;   // no more field links can be added
inline constexpr int kOutOfMemory = 11006;
inline constexpr int kNewReturnAddressName = 10600;  // the name proposed for a new return address
inline constexpr int kSameReturnAddressName = 10601; // warning: the name is in the list already
inline constexpr int kProductName = 15523;           // caption of the message boxes

// The text of an id; empty when there is none.
QString text(int id);
// The text of an id for a dialog's use: when there is none, the error box of string 15405 is shown, owned
// by owner, and the caller goes on with the empty text.
QString loadText(int id, QWidget* owner);

} // namespace editing
