#pragma once
// The print dialog's texts by their string and control ids, from the language library; a built-in table
// stands in when no library is loaded.

#include <QString>

namespace printdlg {

// Ids of texts that are not control ids.
inline constexpr int kDialogId = 1012;      // the dialog's title
inline constexpr int kCutEachLabel = 10080; // cut-method choices
inline constexpr int kCutLastLabel = 10081;
inline constexpr int kPrinterDiffers = 11017;      // question: the printer is not of the label's series
inline constexpr int kPrinterNotConnected = 11018; // error: the printer does not answer
inline constexpr int kProductName = 15523;         // caption of message boxes (library only)

// The text of an id; empty when there is none.
QString text(int id);

} // namespace printdlg
