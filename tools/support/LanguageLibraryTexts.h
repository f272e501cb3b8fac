#pragma once
// The texts the companion tools show, from the design application's language library of the system's
// language (loaded as data: only its string table is read), each with the English text where the library
// lacks the id.

#include "platform/module/Module.h"

#include <QString>

#include <filesystem>

class LanguageLibraryTexts {
public:
    explicit LanguageLibraryTexts(const std::filesystem::path& library);
    bool loaded() const { return library_.isLoaded(); }
    QString text(unsigned id, const char* english) const { return text(id, QString::fromUtf8(english)); }
    QString text(unsigned id, const QString& fallback) const;

private:
    platform::Module library_;
};

// String ids of the tools' windows in the language libraries.
inline constexpr unsigned kStrAddinCaption = 45210, kStrAddinGroup = 45211, kStrAddinNone = 45212,
                          kStrOk = 45213, kStrCancel = 45214;
inline constexpr unsigned kStrCaptureCaption = 45220, kStrCaptureCopy = 45221, kStrCaptureClose = 45222;
inline constexpr unsigned kStrSupportCaption = 45230, kStrSupportStatus = 45231, kStrSupportLogging = 45232,
                          kStrSupportEnable = 45233, kStrSupportDisable = 45234, kStrSupportGetLog = 45235,
                          kStrSupportClose = 45236, kStrSupportWasEnabled = 45237, kStrSupportEnabled = 45238,
                          kStrSupportDisabled = 45239;
