// Every dialog of the application as a user meets it, in English and in Chinese: each is opened the way its
// command opens it, every page, tab and variant of it is shown, and every visible input must carry a caption
// that a person can read (a label beside it, its own text, or a tooltip for a picture button); the dialog
// and each tab have a title. A screenshot of each state is kept in the build folder.

#include "ModalSupport.h"
#include "ViewEditSupport.h"

#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "app/database/dialogs/DBSearchDlg.h"
#include "app/database/dialogs/DBTemplateChooseDlg.h"
#include "app/database/dialogs/DBTemplateDeleteDlg.h"
#include "app/database/dialogs/DBTemplateRegisterDlg.h"
#include "app/database/dialogs/FieldNameSettingDlg.h"
#include "app/database/dialogs/OutputFormDlg.h"
#include "app/database/dialogs/RecordManagementDlg.h"
#include "app/database/dialogs/RecordSelectoin.h"
#include "app/editing/CClipArtDlg.h"
#include "app/editing/CFrameDlg.h"
#include "app/editing/CPictureDlg.h"
#include "app/editing/CReturnAddressDlg.h"
#include "app/editing/property/CBarcodeEditDlg.h"
#include "app/editing/property/CDefaultSettingDialog.h"
#include "app/editing/property/CMsgBarcodeError.h"
#include "app/editing/property/ObjectControllerTable.h"
#include "app/frame/CAboutDlg.h"
#include "app/frame/CDNLWebsiteDlg.h"
#include "app/frame/CLabelPropertyDlg.h"
#include "app/frame/CNewLabelDlg.h"
#include "app/frame/CRestoreBackupDlg.h"
#include "app/frame/CSerializationStart.h"
#include "app/frame/CSettingDlg.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/TemplateLabelApplyDlg.h"
#include "app/frame/TemplateLabelDeleteDlg.h"
#include "app/frame/TemplateLabelSaveDlg.h"
#include "app/printdlg/CPrintDlg.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace frametest;

namespace {

// Widgets Qt makes inside its own controls (a combo box's line edit, a spin box's arrows, a scroll area's
// bars) are captioned with their control.
bool insideCompound(const QWidget* w, const QWidget* top) {
    // The climb starts at the parent, so a combo box is not inside itself but its line edit is,
    // and it stops before top, so the kind of the dialog or group passed as top never counts.
    // QAbstractScrollArea is also the base of item views and text edits, which puts their
    // viewports and cell editors inside too.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QTabBar*>(p) || qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    }
    return false;
}

bool isInput(const QWidget* w) {
    // Buttons and tick boxes are left out because uncaptioned() judges them by their own text or
    // tooltip. Lists and tables are in, since a reader needs to know what they hold just as for an
    // edit.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QSlider*>(w) ||
           qobject_cast<const QAbstractItemView*>(w);
}

QRect rectIn(const QWidget* w, const QWidget* top) {
    // Both sides of a comparison must be in the coordinates of top, because a label and its input
    // often sit in different containers. mapTo() requires w to be top itself or to lie below it.
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

// A label with text to the left of the input on its row, above it in its column, or naming it as buddy. A
// group box with a title captions the one input it holds.
bool hasCaption(const QWidget* input, const QWidget* top) {
    // The match is made by geometry, so the layout must be up to date when this runs; walk() calls
    // settle() first for that reason.
    const QRect r = rectIn(input, top);
    // The search is recursive, so a caption may lie in another container than its input as long as
    // the two line up on the screen.
    for (const QWidget* caption : top->findChildren<QWidget*>()) {
        // A tick box in front of an input names its row too (the field names dialog).
        const auto* label = qobject_cast<const QLabel*>(caption);
        const auto* box = qobject_cast<const QCheckBox*>(caption);
        const QString text = label ? label->text() : box ? box->text() : QString();
        // Visibility is asked relative to top, so a label on a tab page that is not showing cannot
        // caption an input on the current one. Widgets that are neither label nor tick box got an
        // empty text above and drop out here, as does a label that holds only a picture.
        if (!caption->isVisibleTo(top) || text.trimmed().isEmpty())
            continue;
        // A buddy counts wherever it stands, so this comes before the tests of position.
        if (label && label->buddy() == input)
            return true;
        const QRect l = rectIn(caption, top);
        // The spans must really overlap; touching at one pixel line is not enough. An input from
        // 40 to 59 shares its row with a label from 44 to 57 (44 < 59 and 57 > 40), but not with
        // one that ends at 40.
        const bool sameRow = l.top() < r.bottom() && l.bottom() > r.top();
        const bool sameColumn = l.left() < r.right() && l.right() > r.left();
        // The label may reach up to 4 pixels into the input and must end less than 400 pixels
        // before it. With the input starting at 110, a label ending at 113 passes (113 <= 114),
        // and so does one ending at 20 (a gap of 90).
        if (sameRow && l.right() <= r.left() + 4 && r.left() - l.right() < 400)
            return true;
        // A unit word right after its box ("2026 Year").
        if (label && sameRow && l.left() >= r.right() - 4 && l.left() - r.right() < 16)
            return true;
        // Above the input the allowance is much tighter, under 40 pixels, so that the label of a
        // row further up is not taken for this one. A label ending at 30 captions an input
        // starting at 36.
        if (sameColumn && l.bottom() <= r.top() + 4 && r.top() - l.bottom() < 40)
            return true;
    }
    // Reached only when no label or tick box fits. Untitled group boxes are passed over, and the
    // nearest titled one decides alone: a title further out is not consulted even if this one
    // fails.
    for (const QWidget* p = input->parentWidget(); p && p != top; p = p->parentWidget()) {
        const auto* group = qobject_cast<const QGroupBox*>(p);
        if (!group || group->title().trimmed().isEmpty())
            continue;
        int inputs = 0;
        // The group takes the place of top for insideCompound(), so a combo box counts once and
        // its inner line edit not at all. Hidden inputs do not count either, so a title can serve
        // two inputs that replace each other, while two shown together give 2 and leave both
        // without a caption.
        for (const QWidget* w : group->findChildren<QWidget*>())
            inputs += isInput(w) && w->isVisibleTo(top) && !insideCompound(w, group) ? 1 : 0;
        return inputs == 1;
    }
    return false;
}

QString describe(const QWidget* w) {
    // The object name is what finds the widget in the code. A nameless one is placed by its parent
    // instead, so a nameless line edit in a group box called g1 reads as QLineEdit in QGroupBox
    // g1.
    QString text =
        QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    if (w->objectName().isEmpty() && w->parentWidget())
        text += QStringLiteral(" in ") + QString::fromLatin1(w->parentWidget()->metaObject()->className()) +
                QLatin1Char(' ') + w->parentWidget()->objectName();
    return text;
}

// The faults of what the dialog shows now.
QStringList uncaptioned(QWidget* top) {
    QStringList faults;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Names starting with qt_ are the ones Qt gives to its internal parts, such as a scroll
        // area's viewport. Hidden widgets are left for the state that shows them.
        if (!w->isVisibleTo(top) || w->objectName().startsWith(QLatin1String("qt_")) ||
            insideCompound(w, top))
            continue;
        if (auto* arrow = qobject_cast<QToolButton*>(w); arrow && arrow->arrowType() != Qt::NoArrow)
            continue; // a spin control's arrows belong to its edit
        // This test comes before the one for inputs and settles the matter for a button: a label
        // beside it does not help. The ampersand only marks the shortcut letter, so a text of "&"
        // alone counts as empty; text() returns a copy, so removing it leaves the button as it
        // was.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().remove(QLatin1Char('&')).trimmed().isEmpty() && button->toolTip().isEmpty())
                faults << describe(w) + QStringLiteral(": a button without text or tooltip");
        } else if (isInput(w) && !hasCaption(w, top)) {
            faults << describe(w) + QStringLiteral(": an input without a caption");
        } else if (auto* group = qobject_cast<QGroupBox*>(w);
                   group && group->isCheckable() && group->title().isEmpty()) {
            // Only a checkable group box is at fault without a title, because its tick box then
            // has nothing to say what it switches. A plain one may be a mere frame.
            faults << describe(w) + QStringLiteral(": a tick box without text");
        }
    }
    // Tab titles are not widgets and would escape the loop above. The titles of hidden pages are
    // read as well, so one missing title is reported again in each state that is walked.
    for (QTabWidget* tabs : top->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isVisibleTo(top) && tabs->tabText(i).trimmed().isEmpty())
                faults << describe(tabs) + QStringLiteral(": tab %1 without a title").arg(i);
    return faults;
}

std::filesystem::path screenshotFolder() {
    const std::filesystem::path folder = kbxtest::builtBinFolder().parent_path() / "screenshots" / "dialogs";
    // Called for each screenshot: an existing folder is no error here, while one that cannot be
    // made throws.
    std::filesystem::create_directories(folder);
    return folder;
}

void settle(QWidget* dialog) {
    // Handling one event can post further ones, such as layout requests after a page change, so a
    // single round may leave the geometry half done.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // Forces a pending layout to be computed now, because hasCaption() reads positions. A dialog
    // without a layout keeps the places it was given.
    if (dialog->layout())
        dialog->layout()->activate();
    QApplication::processEvents();
}

// everyDialog() hands each opener to check(), which walks the dialog from inside its modal loop.
// Faults are collected rather than asserted on the spot, so one run lists them for the whole set
// of dialogs.
class DialogCaptionsTest : public ViewEditTest {
protected:
    // Walks the dialog in each state: every tab, and for each tab every variant the dialog offers (the
    // barcode page's symbologies, the default settings' object kinds).
    void walk(QWidget* dialog, const std::string& name, const std::string& language) {
        // The leading empty action walks the dialog as it opened, and is the only variant where no
        // matching radio button exists. With seven kinds and two tabs the walk has (1 + 7) x 2 =
        // 16 states.
        std::vector<std::function<void()>> variants{[] {}};
        for (QRadioButton* kind : dialog->findChildren<QRadioButton*>())
            if (kind->objectName().toInt() >= 45111 && kind->objectName().toInt() <= 45117)
                variants.push_back([kind] { kind->click(); });
        int state = 0;
        for (const auto& variant : variants) {
            variant();
            settle(dialog);
            // Looked up again for each variant, since a choice may change the tabs. A dialog with
            // no tabs, or with an empty tab widget, still counts as one page.
            auto* tabs = dialog->findChild<QTabWidget*>();
            const int pages = tabs ? std::max(1, tabs->count()) : 1;
            for (int page = 0; page < pages; ++page) {
                if (tabs && tabs->count())
                    tabs->setCurrentIndex(page);
                settle(dialog);
                // The counter moves on while this text is built, so faults of "state 0" belong to
                // the picture whose name ends in -1.png. It runs on across variants, which keeps
                // the file names of one walk apart.
                const std::string where = language + " " + name + " state " + std::to_string(state++);
                // The bare application name does not tell one dialog from another and is treated
                // as no title.
                if (dialog->windowTitle().trimmed().isEmpty() || dialog->windowTitle() == "KbxApp")
                    faults << QString::fromStdString(where) + QStringLiteral(": no title");
                for (const QString& fault : uncaptioned(dialog))
                    faults << QString::fromStdString(where + ": ") + fault;
                dialog->grab().save(QString::fromStdString(
                    (screenshotFolder() / (language + "-" + name + "-" + std::to_string(state) + ".png"))
                        .string()));
            }
        }
    }
    // The barcode page's symbologies that change which rows it shows (a linear code, GS1 DataBar, MaxiCode,
    // PDF417, QR Code); -1 alone for other pages.
    static std::vector<int> symbologiesShown(QWidget* dialog) {
        auto* symbology = dialog->findChild<QComboBox*>(QStringLiteral("40852"));
        if (!symbology || !symbology->isVisibleTo(dialog))
            return {-1};
        return {0, 9, 16, 17, 19};
    }
    // Opens the dialog with open(), walks it once it runs, and closes it.
    void check(const std::string& name, const std::string& language, const std::function<void()>& open) {
        bool seen = false;
        // Must be set before open(), which does not return until the dialog is closed. The handler
        // uses locals by reference and runs while this function is still waiting in open().
        whenModal([&](QWidget* modal) {
            seen = true;
            auto* symbology = modal->findChild<QComboBox*>(QStringLiteral("40852"));
            if (symbology && symbology->isVisibleTo(modal)) {
                for (int index : symbologiesShown(modal)) {
                    symbology->setCurrentIndex(index);
                    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice
                    // made by the user, so it is emitted by hand for handlers that listen to it.
                    emit symbology->activated(index);
                    // The index becomes part of the name, as in barcode-properties-19, so the
                    // pictures of one symbology do not overwrite those of another.
                    walk(modal, name + "-" + std::to_string(index), language);
                }
            } else {
                walk(modal, name, language);
            }
            // Leaves as Cancel does. Without an end to the modal loop open() would hang and no
            // later dialog would be reached.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        open();
        // An expectation, not an assertion, so the remaining dialogs are still walked when one
        // fails to open.
        EXPECT_TRUE(seen) << name << " did not open";
    }
    RefPtr<LabelObject> add(std::int32_t kind) {
        RefPtr<LabelObject> object = makeObject(kind, 20, 20, 120, 60, 2);
        EXPECT_EQ(document->InsertObject(object.get(), -1, true), 1);
        return object;
    }
    void editProperty(std::int32_t kind) {
        // The object stays in the document afterwards, so later entries of the table, such as
        // print, open on a label that already holds the objects of the earlier ones.
        RefPtr<LabelObject> object = add(kind);
        FindObjectController(kind)->editProperty({object.get()});
    }
    void everyDialog(const std::string& language) {
        const struct {
            const char* name;
            std::function<void()> open;
        } dialogs[] = {
            {"text-properties", [&] { editProperty(LabelObjectKind::Text); }},
            {"picture-properties", [&] { editProperty(LabelObjectKind::Picture); }},
            {"barcode-properties", [&] { editProperty(LabelObjectKind::Barcode); }},
            {"drawing-properties", [&] { editProperty(LabelObjectKind::Illust); }},
            {"frame-properties", [&] { editProperty(LabelObjectKind::Frame); }},
            {"datetime-properties", [&] { editProperty(LabelObjectKind::DateTime); }},
            {"address-properties", [&] { editProperty(LabelObjectKind::Address); }},
            {"default-properties", [&] { CDefaultSettingDialog(frame).DoModal(); }},
            {"barcode-edit",
             [&] {
                 BarcodeProperty property;
                 CBarcodeEditDlg::RunStandalone(&property);
             }},
            {"barcode-error", [&] { CMsgBarcodeError(frame).DoModal(); }},
            {"select-image",
             [&] {
                 // The dialog is given the address of a local, which is good for as long as the
                 // modal call runs. What it writes there is dropped.
                 PictureSourceData data;
                 CPictureDlg(&data, frame).DoModal();
             }},
            {"clip-art",
             [&] {
                 PictureSourceData data;
                 CClipArtDlg(&data, frame).DoModal();
             }},
            {"select-frame",
             [&] {
                 std::u16string name;
                 CFrameDlg(&name, frame).DoModal();
             }},
            {"return-address",
             [&] {
                 AddressProperty property;
                 CReturnAddressDlg(&property, frame).DoModal();
             }},
            {"new-label", [&] { CNewLabelDlg(frame).DoModal(); }},
            {"label-settings", [&] { CLabelPropertyDlg(frame).DoModal(); }},
            {"serial-start", [&] { CSerializationStart(frame).DoModal(); }},
            {"print", [&] { CPrintDlg(currentLabel(), frame).DoModal(); }},
            {"settings", [&] { CSettingDlg(frame).DoModal(); }},
            {"website", [&] { CDNLWebsiteDlg(frame).DoModal(); }},
            {"restore", [&] { CRestoreBackupDlg(frame).DoModal(); }},
            {"about", [&] { CAboutDlg(frame).exec(); }},
            {"template-apply", [&] { CTemplateLabelApplyDlg(frame).exec(); }},
            {"template-save", [&] { CTemplateLabelSaveDlg(frame).exec(); }},
            {"template-delete", [&] { CTemplateLabelDeleteDlg(frame).exec(); }},
            {"field-list-choose", [&] { CDBTemplateChooseDlg(frame).exec(); }},
            {"field-list-register", [&] { CDBTemplateRegisterDlg(frame).exec(); }},
            {"field-list-delete", [&] { CDBTemplateDeleteDlg(frame).exec(); }},
            {"field-names", [&] { CFieldNameSettingDlg(frame).exec(); }},
            {"export", [&] { COutputFormDlg(frame).exec(); }},
            {"records", [&] { CRecordManagementDlg(frame).exec(); }},
            {"record-selection", [&] { CRecordSelectoin(frame).exec(); }},
            {"search", [&] { CDBSearchDlg(frame).exec(); }},
        };
        for (const auto& d : dialogs)
            check(d.name, language, d.open);
    }
    void fillDatabase() {
        // The set belongs to a single shared instance, so it is emptied first and the dialogs find
        // the same two records whatever ran before.
        DatabaseSet* set = DatabaseManager::GetInstance()->getDatabase();
        set->databases.clear();
        Database db;
        db.records.resize(2);
        for (std::size_t r = 0; r < 2; ++r)
            db.records[r].values[0] = OwnedWideString(u"value");
        // Numbering needs the finished list of records and has to come before the move below,
        // after which db holds nothing to rely on.
        db.numberRecords();
        set->databases.push_back(std::move(db));
    }
    QStringList faults;
};

TEST_F(DialogCaptionsTest, EveryInputOfEveryDialogHasACaptionInEnglish) {
    fillDatabase();
    everyDialog("ENU");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DialogCaptionsTest, EveryInputOfEveryDialogHasACaptionInChinese) {
    // Kept so that the library in use before can be put back; the Chinese one is a local and must
    // not stay in use after this test returns.
    const LanguageLibrary* english = resourceLibrary();
    LanguageLibrary chinese;
    // The one assertion that can leave the test early stands before the switch, so a failed load
    // changes nothing. After the switch only expectations follow, and the switch back is always
    // reached when a dialog merely fails a check.
    ASSERT_EQ(chinese.load(kbxtest::builtBinFolder() / "libKbxAppCNY.so"), ERROR_SUCCESS);
    useResourceLibrary(&chinese);
    fillDatabase();
    everyDialog("CNY");
    useResourceLibrary(english);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
