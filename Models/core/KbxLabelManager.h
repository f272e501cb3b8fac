#pragma once
// LabelManager: owns the label being edited (the current label) and moves labels between memory and label
// files (".kx": a zip archive of the folder Contents holding Label.bin, the database copy and the label
// type's description files). It also makes new labels from a label type, saves user templates and hands out
// labels opened only for reading, which the caller gives back with closeLabel.

#include "Models/core/Label/KbxLabel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DatabaseSet;

// Label.bin: the header before the label's own stored form.
struct LabelFileHeader {
    static constexpr std::uint32_t kStoredSize = 16;
    static constexpr std::array<std::uint8_t, 4> kMagic{0x4B, 0x58, 0x43, 0x30}; // "KXC0"
    static constexpr std::array<std::uint8_t, 4> kVersion{0x01, 0x01, 0x00,
                                                          0x00}; // a reader needs byte 0 = 1
    static constexpr std::uint32_t kUserLabelKind = 0x40;
    static constexpr std::uint32_t kTemplateKind = 0x41;
};

// The database state an open reports: which database the label got.
struct LabelDatabaseState {
    static constexpr std::int32_t None = -1;  // no database step ran (or it failed)
    static constexpr std::int32_t Linked = 0; // the linked file (or its namesake in the documents folder)
    static constexpr std::int32_t ArchiveCopy =
        1; // the copy inside the label file: the linked one was unusable
    static constexpr std::int32_t NoLinkCopy = 2; // the copy inside the label file: the label names no file
};

class LabelManager {
public:
    // The archive comment that marks a label file ("KX." and the database-use byte).
    static constexpr std::array<char, 3> kCommentMark{'K', 'X', '.'};

    // The singleton, made on first use with a new empty label; null only when memory runs out.
    static LabelManager* GetInstance();
    static LabelManager* getInstance() { return GetInstance(); }
    // Destroys the manager, its current label and every label it handed out (application exit, tests).
    static void DestroyInstance();

    LabelManager(const LabelManager&) = delete;
    LabelManager& operator=(const LabelManager&) = delete;
    virtual ~LabelManager();

    // Diagnostic dump of the current label.
    virtual void dump();

    // Never null once GetInstance has succeeded.
    Label* getCurrentLabel() const { return current_.get(); }

    // Replaces the current label by a new one laid out for the label type (when it is loaded) and clears the
    // per-kind object counters.
    void createLabel(const std::uint32_t& labelTypeId, const std::int32_t& orientation,
                     const std::int32_t& labelForm, const std::int32_t& labelTypeAttributes,
                     const std::uint32_t& paperIndex);

    // Reads a label file. With makeCurrent the label replaces the current one (and its database is loaded
    // into the database manager, or into *target when target holds a set); without it the label belongs to
    // the caller until closeLabel. Null on failure, with the current label, its counters and (except for what
    // the database step already loaded) the database as they were; *result (when given) gets the model's
    // code.
    Label* openLabel(const char16_t* path, bool makeCurrent, std::int32_t* databaseState,
                     std::unique_ptr<DatabaseSet>* target, std::uint32_t* result = nullptr);

    // Destroys a label handed out by openLabel and nulls the pointer; 0x1000 for the current label, null, or
    // a label this manager did not hand out.
    std::uint32_t closeLabel(Label** label);

    // Writes the current label to path (empty: its own file path) as save kind 1001 or 1002. The label file
    // is replaced only by a complete new one; a failed save leaves the old file as it was.
    std::uint32_t saveLabel(const char16_t* path, bool overwrite, std::int32_t kind);

    // saveLabel without changing the current label's file path or save kind: a copy for printing.
    std::uint32_t saveLabelCopy(const char16_t* path, bool overwrite, std::int32_t kind);

    // Saves the current label as the user template of that name (replacing the template of that name); the
    // settings manager's template list then holds it, so that a second save of the name finds it.
    std::uint32_t saveTemplate(const char16_t* name);

    // 0; 0x1006 when the path is no file; 0x1005 when it cannot be deleted.
    std::uint32_t deleteLabelFile(const char16_t* path);

    // The current label's coordinate resolution (label units per inch) for the label objects' seam.
    static std::int32_t currentCoordinateResolution();

private:
    LabelManager();

    std::uint32_t save(std::u16string_view path, bool overwrite, std::int32_t kind);
    std::uint32_t readLabelFile(std::u16string_view labelFolder, std::unique_ptr<Label>& out);
    std::uint32_t loadLabelDatabase(Label& label, std::u16string_view labelFolder, bool makeCurrent,
                                    std::int32_t* databaseState, std::unique_ptr<DatabaseSet>* target);

    std::unique_ptr<Label> current_;
    // Labels opened without making them current, until closeLabel gives them back.
    std::vector<std::unique_ptr<Label>> handedOut_;
};
