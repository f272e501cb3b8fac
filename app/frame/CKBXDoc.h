#pragma once
// CKBXDoc: the label document. The open label belongs to the label manager and the current database set to
// the database manager; the document owns the undo history, the modified flag, the path and the title. It
// turns the framework's new, open and save steps into label-manager calls, asks the database questions,
// converts labels of the older coordinate unit, checks the pictures a label refers to, lays the label out for
// the printer family in use and renews the recent lists. Its object operations place objects in the label's
// root group and fit them into the printable area.
//
// A save is whole or nothing: a failed or cancelled save keeps the history and the label's fields as they
// were.

#include "app/commands/EditDocument.h"
#include "app/frame/FrameDocument.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCommandHistory;
class CMainFrame;
class CWinLabelObject;
class KBXLabelType;
class Label;

class CKBXDoc : public FrameDocument, public EditDocument {
public:
    // Recent lists keep at most this many entries.
    static constexpr std::size_t kRecentLimit = 8;
    // The thumbnail box of a recent label.
    static constexpr int kThumbnailWidth = 48;
    static constexpr int kThumbnailHeight = 24;
    static constexpr std::uint32_t kCommandSave = 57603;
    static constexpr std::uint32_t kCommandSaveAs = 57604;
    static constexpr std::uint32_t kCommandLabelSettings = 33007;
    static constexpr std::uint32_t kCommandUndo = 33100;
    static constexpr std::uint32_t kCommandRedo = 33101;

    CKBXDoc();
    ~CKBXDoc() override;

    // FrameDocument.
    void SetModifiedFlag(bool modified = true) override;
    void DeleteContents() override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::u16string& path) override;
    bool OnSaveDocument(const std::u16string& path) override;
    bool DoFileSave() override;
    CCommandHistory* GetCommandHistory() override;
    // Paths are kept as the label model reads them (Windows text); a Linux path is converted.
    void SetPathName(const std::u16string& path) override;

    // Applies the zoom step the zoom box shows to the active view.
    virtual void RefreshViewZoom();
    // Label > Settings (33007): the label settings dialog, through the hook the editing side installs.
    void OnLabelSettings();
    using LabelSettingsDialog = int (*)(CKBXDoc& document, bool currentSeries);
    static void setLabelSettingsDialog(LabelSettingsDialog dialog);

    static std::shared_ptr<KBXLabelType> GetLabelType(std::uint32_t labelTypeId);
    static void UpdateRecentLabel(const std::u16string& path, bool keepEntry);
    static void UpdateRecentTemplate(const std::u16string& path, bool keepEntry);
    static void UpdateRecentLabelType();

    // Object operations on the current label's top-level objects.
    static void UpdateLabelLayoutOf(Label* label);
    static void MoveObjectsIn(Label* label, CWinLabelObject* object, bool fixed);
    static bool HasObjectAt(const CWinLabelObject* object, std::int32_t kind, float x, float y);
    static std::vector<LabelObject*> GetSelectedObjects();
    static std::uint32_t CountFieldLinks();
    // The placement limits of the label in label units (maxX, maxY).
    static void placementLimits(const Label& label, float& maxX, float& maxY);

    void OnEditUndo();
    void OnEditRedo();

    // EditDocument.
    int InsertObject(LabelObject* object, int index, bool countObjects) override;
    int RemoveObject(LabelObject* object) override;
    int ChangeObjectOrder(LabelObject* object, int newIndex) override;
    LabelObject* GroupObjects(const std::vector<LabelObject*>& objects) override;
    void MoveObjects(LabelObject* object, int keepPlace) override;
    void UpdateLabelLayout() override;
    void UpdateObjectList() override;
    void UpdateAllViews() override;
    EditView* GetFirstView() override;

    // The main frame of the application, or null.
    static CMainFrame* mainFrame();

private:
    // The first part of an open: the file's database question. False when the user cancelled.
    bool askDatabaseOfFile(const std::u16string& path);
    void convertOlderUnit(Label& label);
    void checkPictures(Label& label);
    static void selectPaperAndLayOut(Label& label);

    std::unique_ptr<CCommandHistory> history_;
};

// Whether a text equals the empty text.
bool IsTextEmpty(const std::u16string& text);
