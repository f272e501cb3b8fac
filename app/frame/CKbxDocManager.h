#pragma once
// CKbxDocManager: the application's document manager. Its file prompt is the Save As dialog: it starts in
// Labels\My Labels with only the label's file name, and asks the database question first when the label
// uses fields of the current database.

#include "app/frame/DocumentManager.h"

#include <cstdint>

class CKbxDocManager : public DocumentManager {
public:
    static constexpr std::uint32_t kTitleSave = 61441;
    static constexpr std::uint32_t kTitleSaveCopy = 61444;

    using DocumentManager::DocumentManager;
    ~CKbxDocManager() override;

    bool DoPromptFileName(std::u16string& path, bool save) override;
    // The prompt with its title string.
    bool DoPromptFileName(std::u16string& path, std::uint32_t titleId);
};

// "<documents>\Labels" and "<documents>\Labels\My Labels" as Linux paths; empty when the documents folder
// cannot be resolved.
std::u16string labelFolder();
std::u16string myLabelsFolder();
