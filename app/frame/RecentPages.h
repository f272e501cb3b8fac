#pragma once
// The three pages of the navigation bar: a column of 48 x 24 buttons with captions, one per entry of a recent
// list of the settings manager, newest first (the recent labels with their favourites first). Button i has
// the command id base + i and stands for entry i of the page's display order; tooltips, status prompts and
// clicks find the entry again by that index, so a click that arrives after the list shrank does nothing.

#include "Models/core/Application/KbxRecent.h"

#include <QImage>
#include <QListWidget>

#include <cstdint>
#include <string>
#include <vector>

class CRecentPage : public QListWidget {
public:
    static constexpr int kButtonWidth = 48, kButtonHeight = 24;
    static constexpr int kMaxButtons = 9;

    CRecentPage(std::uint32_t base, std::uint32_t promptPrefix, QWidget* parent);

    std::uint32_t base() const { return base_; }
    virtual void UpdateList() = 0;
    // 1 with the text for the page's own ids (base to base + 8), else 0.
    virtual int GetToolTipText(std::uint32_t id, QString& text) = 0;
    // The prefix string followed by the button's caption; other ids leave the text as it was.
    void GetPromptText(std::uint32_t id, QString& text);
    // The caption of button index, empty when there is none.
    QString captionAt(int index) const;

    // "DefaultGeneral" and "DefaultAddress" read as the two built-in field lists.
    static QString databaseText(const char16_t* name);

protected:
    void addButton(const QImage& image, const QString& caption);
    void removeButtons();
    // The string, or an error box and an empty text when the library lacks it.
    QString pageString(std::uint32_t id);
    bool ownId(std::uint32_t id) const { return id >= base_ && id < base_ + kMaxButtons; }
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int hoveredRow_ = -1;
    std::uint32_t base_;
    std::uint32_t promptPrefix_;
};

class CRecentLabels : public CRecentPage {
public:
    explicit CRecentLabels(QWidget* parent = nullptr);

    void UpdateList() override;
    int GetToolTipText(std::uint32_t id, QString& text) override;
    void OpenEntry(int index);
    // Favourites first, then the others, each newest first.
    static void GetDisplayList(std::vector<RecentLabel>& list);
    // The file name up to its last ".", empty without one.
    static QString captionOf(const RecentLabel& record);
    // Adds the entry to the favourites or takes it out; the entry becomes the newest.
    void ToggleFavorite(int index);
    static constexpr int kMaxFavorites = 5;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QImage marker_;
};

class CRecentFormats : public CRecentPage {
public:
    explicit CRecentFormats(QWidget* parent = nullptr);

    void UpdateList() override;
    int GetToolTipText(std::uint32_t id, QString& text) override;
    void OpenEntry(int index);
    // The icon cell an icon key names: the key from its first "0" on (all of it without one) read as a
    // decimal number.
    static int iconIndexOfKey(const char16_t* key);

private:
    QImage icons_;
};

class CRecentLabelTypes : public CRecentPage {
public:
    explicit CRecentLabelTypes(QWidget* parent = nullptr);

    void UpdateList() override;
    int GetToolTipText(std::uint32_t id, QString& text) override;
    // Gives the current label the entry's label type, its objects fitted into the new area, as one step.
    void ApplyEntry(int index);
};

// Icon cell of a masked strip of 48 x 24 icons, turned into a 48 x 24 picture whose transparency is its alpha
// (through PNG, as the icons of the lists are kept); fully transparent when the strip has no such cell.
QImage iconCellImage(const QImage& strip, int cell);
