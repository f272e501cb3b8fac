/*
 * Runs the printer driver's common property sheet as a Qt dialog: it builds the core's pages, lets
 * the UI plug-in add its own and keeps a working device mode that both sides edit. Opening goes
 * from openSheet to startSheet, which asks the plug-in for its items, builds the dialog and then
 * sends INIT, during which the plug-in adds pages through the sheet function. User changes flow
 * from a control to its item, the plug-in's callback, the device mode and back to the controls; a
 * successful apply copies the device mode into the result. One State holds all of this, and its
 * address serves as sheet handle, poemuiobj and result handle. Teardown must reach end() while the
 * State is still registered, since the plug-in is called once more there.
 */
#include "platform/printdriver/ui/UiHost.h"
#include "platform/printdriver/ui/UiHostInternal.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

namespace platform {
namespace {

// The sheet's buttons carry the window system's ids as object names.
constexpr int kIdOk = 1;
constexpr int IDCANCEL = 2;
// Object names are the decimal form of the id, so this button is found as "12321", not by its
// hexadecimal digits.
constexpr int ID_APPLY_NOW = 0x3021;

// Upper bound for the copies item, shared by the spin box, the range told to the plug-in and the
// clamp that guards dmCopies.
constexpr WORD kMaxCopies = 999;

// A page description handed out by CreatePropertySheetPageW, with its own copy of the title.
struct PageHandle {
    PROPSHEETPAGEW desc{};
    std::u16string title;
};

// Page handles that were created but neither added to a sheet nor destroyed. A handle from outside
// is looked up here by address before it is dereferenced, so a stale or foreign one is refused
// instead of followed.
std::set<PageHandle*>& liveHandles() {
    static std::set<PageHandle*> handles;
    return handles;
}

// Sheets that exist right now. The State constructor and destructor keep the set current;
// comPropSheet and liveSheet consult it before they use a pointer the plug-in passes in.
std::set<PropertySheet::State*>& liveSheets() {
    static std::set<PropertySheet::State*> sheets;
    return sheets;
}

QString qtext(const WCHAR* text) {
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

// The whole state of one sheet, and the site its pages talk to. The plug-in holds its address and
// pointers into its buffers, so it lives on the heap and must not be moved or copied.
struct PropertySheet::State final : IPropSheetSite {
    struct Page {
        PROPSHEETPAGEW desc{};
        std::u16string title;
        IPropSheetPage* page = nullptr; // null for the core's own pages
        QWidget* widget = nullptr;
        // Set and cleared by the page through the site, and cleared for all pages by a successful
        // apply; Unchanged uses it to decide whether Apply stays enabled.
        bool changed = false;
    };

    uihost::SheetStart start;
    // The plug-in gets pointers into this buffer through cui and ps, and may write there at any
    // time until DESTROY.
    std::vector<std::uint8_t> devMode; // public part then private part; never reallocated
    // Snapshot of devMode taken by the last successful apply; empty until then.
    std::vector<std::uint8_t> result;
    bool applied = false;
    std::u16string printerName;
    std::u16string caption;

    // A deque, because growing it at the end leaves existing strings in place. In a vector, a
    // short string stored inside its own object would move and leave an item's pName or pData
    // dangling.
    std::deque<std::u16string> texts; // the texts the core's items point at
    std::vector<OPTTYPE> types;
    std::deque<std::vector<OPTPARAM>> params;
    // Gets its final size in startSheet before the dialog is built. After that the array must not
    // grow: the plug-in holds pointers into it and the controls hold indices.
    std::vector<OPTITEM> items; // the core's items, then the plug-in's
    DWORD driverItems = 0;
    OEMCUIPPARAM cui{};
    OEMUIPSPARAM ps{};
    // One record serves INIT, SET_RESULT and DESTROY, so what the plug-in stores in UserData at
    // INIT is still there in the later calls.
    PROPSHEETUI_INFO info{};
    bool initialised = false;
    bool inApply = false;
    // Tells applyAll whether a result already went to the plug-in during this apply.
    bool setResultSent = false;
    // True while refreshControls sets the controls, so that their change signals are not taken for
    // user input.
    bool updating = false;

    std::unique_ptr<QDialog> dialog;
    QTabWidget* tabs = nullptr;
    QPushButton* applyButton = nullptr;
    // Kept in the same order as the tabs: pages[i] belongs to tab i, which pageShown, applyAll and
    // the start page call rely on. Each Page is allocated on its own because its address is the
    // page handle given to the plug-in.
    std::vector<std::unique_ptr<Page>> pages;
    QWidget* layoutPage = nullptr;
    QRadioButton* portrait = nullptr;
    QRadioButton* landscape = nullptr;
    QSpinBox* copies = nullptr;
    QComboBox* source = nullptr;
    QComboBox* form = nullptr;
    std::vector<std::pair<DWORD, QComboBox*>> oemControls;
    // Index of the page last told it shows; -1 until startSheet announces the first one.
    int shownPage = -1;

    State() { liveSheets().insert(this); }
    ~State() { liveSheets().erase(this); }

    DEVMODEW* publicDm() { return reinterpret_cast<DEVMODEW*>(devMode.data()); }
    // Null when the buffer ends with the public part, that is, when the driver has no private
    // data.
    void* privateDm() { return devMode.size() > kDevModeSize ? devMode.data() + kDevModeSize : nullptr; }
    bool mayChange() const { return (start.setup.flags & DM_NOPERMISSION) == 0; }

    WCHAR* text(std::u16string value) {
        texts.push_back(std::move(value));
        return texts.back().data();
    }

    // Searches the core's items alone, so a plug-in item that carries the same public id is never
    // mistaken for one of them. Null when the sheet has no such item, as for each id on a
    // printer's property sheet.
    OPTITEM* itemWith(BYTE pubId) {
        for (DWORD i = 0; i < driverItems; ++i)
            if (items[i].DMPubID == pubId)
                return &items[i];
        return nullptr;
    }

    // --- the common items ---

    void addItem(BYTE pubId, const char16_t* name, BYTE type, WORD begCtrl,
                 std::vector<std::u16string> choices, LONG sel) {
        // Adds one core item at the same position in types, params and items. The links between
        // the three stay null here, because types and items can still move while further items are
        // added; linkTypes sets them at the end.
        OPTTYPE t{};
        t.cbSize = sizeof t;
        t.Type = type;
        t.Count = WORD(choices.size());
        t.BegCtrlID = begCtrl;
        std::vector<OPTPARAM> ps(choices.size());
        for (std::size_t i = 0; i < choices.size(); ++i) {
            ps[i].cbSize = sizeof(OPTPARAM);
            ps[i].pData = text(choices[i]);
        }
        params.push_back(std::move(ps));
        types.push_back(t);
        OPTITEM item{};
        item.cbSize = sizeof item;
        item.Level = 1;
        item.pName = text(name);
        item.Sel = sel;
        item.DMPubID = pubId;
        items.push_back(item);
    }

    void buildDriverItems() {
        const DEVMODEW& dm = *publicDm();
        std::u16string currentForm;
        // The loop is bounded by the array itself, so a form name that fills the field without a
        // terminator is read correctly.
        for (WCHAR c : dm.dmFormName) {
            if (!c)
                break;
            currentForm += c;
        }
        addItem(DMPUB_ORIENTATION, u"Orientation", TVOT_2STATES, kOrientationGroupId,
                {u"Portrait", u"Landscape"}, dm.dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0);
        // The two choices matter for their OPTPARAM slots: linkTypes puts the copy range into the
        // second one.
        addItem(DMPUB_COPIES_COLLATE, u"Copies", TVOT_UDARROW, 0, {u"", u""}, dm.dmCopies);
        // The list gets at least one entry, because the clamp below needs an upper bound that is
        // not negative. With three sources, a stored source of 7 becomes 2 and a negative one
        // becomes 0.
        std::vector<std::u16string> sources = start.setup.paperSources;
        if (sources.empty())
            sources.push_back(u"Automatically Select");
        addItem(DMPUB_DEFSOURCE, u"Paper Source", TVOT_LISTBOX, 0, sources,
                std::clamp<LONG>(dm.dmDefaultSource, 0, LONG(sources.size()) - 1));
        // The current form is matched by name. If no form matches, the first is selected; with no
        // forms at all, the item is left out and the form fields of the device mode stay as they
        // were.
        std::vector<std::u16string> forms;
        LONG formSel = 0;
        for (const UiForm& f : start.setup.forms) {
            if (f.name == currentForm)
                formSel = LONG(forms.size());
            forms.push_back(f.name);
        }
        if (!forms.empty())
            addItem(DMPUB_FORMNAME, u"Paper Size", TVOT_LISTBOX, 0, forms, formSel);
        driverItems = DWORD(items.size());
    }

    // Must run after the last addItem call. A later resize of items is harmless to these links,
    // since they point into types and params, which no longer change.
    void linkTypes() {
        for (DWORD i = 0; i < driverItems; ++i) {
            types[i].pOptParam = params[i].data();
            items[i].pOptType = &types[i];
        }
        // Copies: the units text, then the range in IconID (low) and lParam (high).
        if (OPTITEM* c = itemWith(DMPUB_COPIES_COLLATE)) {
            c->pOptType->pOptParam[1].IconID = 1;
            c->pOptType->pOptParam[1].lParam = kMaxCopies;
        }
    }

    // The public part follows the core's items.
    void writeItemsToDevMode() {
        // Fields whose item does not exist are left alone, so on a printer's property sheet this
        // writes nothing. Values are bounded here because the plug-in can set Sel directly: a
        // copies Sel of 0 is stored as 1, one of 1200 as 999.
        DEVMODEW& dm = *publicDm();
        if (OPTITEM* o = itemWith(DMPUB_ORIENTATION))
            dm.dmOrientation = o->Sel == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        if (OPTITEM* c = itemWith(DMPUB_COPIES_COLLATE))
            dm.dmCopies = SHORT(std::clamp<LONG>(c->Sel, 1, kMaxCopies));
        if (OPTITEM* s = itemWith(DMPUB_DEFSOURCE))
            dm.dmDefaultSource = SHORT(std::max<LONG>(s->Sel, 0));
        if (OPTITEM* f = itemWith(DMPUB_FORMNAME);
            f && f->Sel >= 0 && std::size_t(f->Sel) < start.setup.forms.size()) {
            const UiForm& form = start.setup.forms[std::size_t(f->Sel)];
            // Clearing the field first and copying at most 31 characters keeps the name terminated
            // and leaves no tail of a longer previous name.
            std::memset(dm.dmFormName, 0, sizeof dm.dmFormName);
            std::copy_n(form.name.data(), std::min<std::size_t>(form.name.size(), 31), dm.dmFormName);
            dm.dmPaperSize = form.paperSize;
            dm.dmPaperWidth = form.width;
            dm.dmPaperLength = form.length;
        }
    }

    // Calls the function the plug-in left in cui during CommonUIProp, if there is one. The plug-in
    // sees the whole item array, its own items included, and may change items during the call, so
    // callers refresh the controls afterwards.
    LONG callback(WORD reason, OPTITEM* current, LONG oldSel, QWidget* page) {
        if (!cui.OEMCUIPCallback)
            return CPSUICB_ACTION_NONE;
        CPSUICBPARAM p{};
        p.cbSize = sizeof p;
        p.Reason = reason;
        p.hDlg = page;
        p.pOptItem = items.data();
        p.cOptItem = WORD(items.size());
        p.pCurItem = current;
        p.OldSel = oldSel;
        return cui.OEMCUIPCallback(&p, &cui);
    }

    // The path of every selection change, from a control or from PropertySheet::select. It does
    // nothing for an unknown index, without permission to change, or while the controls are being
    // refreshed.
    void select(DWORD index, LONG sel) {
        if (index >= items.size() || updating || !mayChange())
            return;
        OPTITEM& item = items[index];
        const LONG old = item.Sel;
        // The new value goes in before the callback, which gets the old one as OldSel. The device
        // mode and the controls are updated after it, so that they include whatever the plug-in
        // changed in other items in response.
        item.Sel = sel;
        callback(CPSUICB_REASON_SEL_CHANGED, &item, old, layoutPage);
        writeItemsToDevMode();
        refreshControls();
        if (applyButton)
            applyButton->setEnabled(true);
    }

    // Serves a plug-in that has already changed Sel itself, so the callback is not run again. The
    // range check accepts only pointers into this sheet's own item array.
    HRESULT itemUpdated(void* optItem) {
        const auto* item = static_cast<OPTITEM*>(optItem);
        if (item < items.data() || item >= items.data() + items.size())
            return E_INVALIDARG;
        writeItemsToDevMode();
        refreshControls();
        return S_OK;
    }

    // --- the dialog ---

    void refreshControls() {
        // Setting a control emits the same signal as a user's click. Without this flag each one
        // would call select, which runs the plug-in's callback and comes back here.
        updating = true;
        if (OPTITEM* o = itemWith(DMPUB_ORIENTATION)) {
            portrait->setChecked(o->Sel == 0);
            landscape->setChecked(o->Sel == 1);
        }
        if (OPTITEM* c = itemWith(DMPUB_COPIES_COLLATE))
            copies->setValue(c->Sel);
        if (OPTITEM* s = itemWith(DMPUB_DEFSOURCE))
            fillCombo(source, *s);
        if (OPTITEM* f = itemWith(DMPUB_FORMNAME))
            fillCombo(form, *f);
        for (auto& [index, combo] : oemControls)
            fillCombo(combo, items[index]);
        updating = false;
    }

    // A list item's combo box shows the item's current choices (the plug-in may shorten them).
    static void fillCombo(QComboBox* combo, const OPTITEM& item) {
        if (!combo)
            return;
        // A plug-in item may come without a type or choices; it then counts as empty instead of
        // being followed.
        const int count = item.pOptType && item.pOptType->pOptParam ? item.pOptType->Count : 0;
        // Refilling makes the combo box signal index -1 on clear and 0 on the first entry added;
        // neither reaches an item, since refreshControls has set the updating flag.
        if (combo->count() != count) {
            combo->clear();
            for (int i = 0; i < count; ++i)
                combo->addItem(qtext(item.pOptType->pOptParam[i].pData));
        }
        // A selection outside the list shows as no selection: with Sel 4 and a list cut to three
        // entries, the index is -1 and the item keeps its 4.
        combo->setCurrentIndex(item.Sel >= 0 && item.Sel < count ? int(item.Sel) : -1);
    }

    // The item must lie in the items array; the result is its position there, plug-in items
    // counted after the core's.
    DWORD indexOf(const OPTITEM* item) const { return DWORD(item - items.data()); }

    // Makes the labelled combo box empty; the first refreshControls fills it. The signal handler
    // holds the item's index and ignores -1, which stands for no selection.
    QComboBox* listControl(QFormLayout* form, OPTITEM* item, const QString& objectName) {
        auto* combo = new QComboBox;
        combo->setObjectName(objectName);
        form->addRow(qtext(item->pName), combo);
        const DWORD index = indexOf(item);
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, index](int sel) {
            if (sel >= 0)
                select(index, sel);
        });
        return combo;
    }

    QWidget* buildLayoutPage() {
        auto* page = new QWidget;
        page->setObjectName("LayoutPage");
        auto* outer = new QVBoxLayout(page);
        if (OPTITEM* o = itemWith(DMPUB_ORIENTATION)) {
            auto* group = new QGroupBox(qtext(o->pName));
            group->setObjectName(QString::number(kOrientationGroupId));
            auto* box = new QVBoxLayout(group);
            portrait = new QRadioButton(qtext(o->pOptType->pOptParam[0].pData));
            portrait->setObjectName(QString::number(kPortraitButtonId));
            landscape = new QRadioButton(qtext(o->pOptType->pOptParam[1].pData));
            landscape->setObjectName(QString::number(kLandscapeButtonId));
            box->addWidget(portrait);
            box->addWidget(landscape);
            outer->addWidget(group);
            const DWORD index = indexOf(o);
            // Switching orientation toggles both buttons, one off and one on. Acting on the one
            // that goes on yields a single select call per click.
            QObject::connect(portrait, &QRadioButton::toggled, portrait, [this, index](bool on) {
                if (on)
                    select(index, 0);
            });
            QObject::connect(landscape, &QRadioButton::toggled, landscape, [this, index](bool on) {
                if (on)
                    select(index, 1);
            });
        }
        auto* form = new QFormLayout;
        outer->addLayout(form);
        if (OPTITEM* c = itemWith(DMPUB_COPIES_COLLATE)) {
            copies = new QSpinBox;
            copies->setObjectName("Copies");
            // The range is set before the signal is connected: a new spin box holds 0 and is
            // raised to 1 here, which must not count as a user's change.
            copies->setRange(1, kMaxCopies);
            form->addRow(qtext(c->pName), copies);
            const DWORD index = indexOf(c);
            QObject::connect(copies, &QSpinBox::valueChanged, copies,
                             [this, index](int v) { select(index, v); });
        }
        if (OPTITEM* s = itemWith(DMPUB_DEFSOURCE))
            source = listControl(form, s, "PaperSource");
        // The local layout hides the member of the same name, hence the explicit this.
        if (OPTITEM* f = itemWith(DMPUB_FORMNAME))
            this->form = listControl(form, f, "FormName");
        outer->addStretch();
        // Disabling the page disables all controls in it, so without permission the settings can
        // be seen but not edited.
        page->setEnabled(mayChange());
        return page;
    }

    // The plug-in's items with choices, on the Advanced page; null when there are none.
    QWidget* buildAdvancedPage() {
        auto* page = new QWidget;
        page->setObjectName("AdvancedPage");
        auto* form = new QFormLayout(page);
        // Shows items that have a name, a list type, at least one choice and no hide flag. Others
        // get no control but stay in the array, where the plug-in can still use them.
        for (DWORD i = driverItems; i < items.size(); ++i) {
            OPTITEM& item = items[i];
            const bool list = item.pOptType &&
                              (item.pOptType->Type == TVOT_COMBOBOX || item.pOptType->Type == TVOT_LISTBOX);
            if (!list || !item.pName || item.pOptType->Count == 0 || (item.Flags & OPTIF_HIDE))
                continue;
            // Names count from the plug-in's first item, not from the first one shown: with four
            // core items, item 5 is "OemItem1" even if item 4 was skipped.
            QComboBox* combo = listControl(form, &item, QString("OemItem%1").arg(i - driverItems));
            combo->setEnabled((item.Flags & OPTIF_DISABLED) == 0);
            oemControls.emplace_back(i, combo);
        }
        if (oemControls.empty()) {
            delete page;
            return nullptr;
        }
        page->setEnabled(mayChange());
        return page;
    }

    QWidget* buildGeneralPage() {
        auto* page = new QWidget;
        page->setObjectName("GeneralPage");
        auto* form = new QFormLayout(page);
        form->addRow("Printer:", new QLabel(QString::fromStdU16String(start.setup.printerName)));
        form->addRow("Driver:", new QLabel(QString::fromStdU16String(start.setup.driverName)));
        form->addRow("Port:", new QLabel(QString::fromStdU16String(start.setup.portName)));
        return page;
    }

    // Adds tab and Page together, which keeps their indices equal. The Page has no notification
    // object, so the apply, reset and leave steps pass it by.
    void addCorePage(QWidget* widget, std::u16string title) {
        auto page = std::make_unique<Page>();
        page->title = std::move(title);
        page->widget = widget;
        tabs->addTab(widget, QString::fromStdU16String(page->title));
        pages.push_back(std::move(page));
    }

    void buildDialog() {
        dialog = std::make_unique<QDialog>(start.setup.parent);
        dialog->setWindowTitle(QString::fromStdU16String(caption));
        auto* outer = new QVBoxLayout(dialog.get());
        tabs = new QTabWidget;
        // The first page is told it shows once the plug-in's pages are in (startSheet).
        tabs->blockSignals(true);
        outer->addWidget(tabs);
        auto* buttons = new QDialogButtonBox;
        QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
        ok->setObjectName(QString::number(kIdOk));
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        cancel->setObjectName(QString::number(IDCANCEL));
        applyButton = buttons->addButton(QDialogButtonBox::Apply);
        applyButton->setObjectName(QString::number(ID_APPLY_NOW));
        applyButton->setEnabled(false);
        outer->addWidget(buttons);
        // The buttons take the same route as a page that asks its sheet to press one, so both
        // follow the same rules.
        QObject::connect(ok, &QPushButton::clicked, dialog.get(), [this] { PressButton(PSBTN_OK); });
        QObject::connect(cancel, &QPushButton::clicked, dialog.get(), [this] { PressButton(PSBTN_CANCEL); });
        QObject::connect(applyButton, &QPushButton::clicked, dialog.get(),
                         [this] { PressButton(PSBTN_APPLYNOW); });
        // Hooked to the dialog's signal and not to the Cancel button, because Escape and closing
        // the window reject the dialog too and the pages must hear of those as well.
        QObject::connect(dialog.get(), &QDialog::rejected, dialog.get(), [this] {
            for (auto& p : pages)
                if (p->page)
                    p->page->OnReset();
        });
        QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this](int index) { pageShown(index); });

        if (start.document) {
            layoutPage = buildLayoutPage();
            addCorePage(layoutPage, u"Layout");
            if (QWidget* advanced = buildAdvancedPage())
                addCorePage(advanced, u"Advanced");
        } else {
            addCorePage(buildGeneralPage(), u"General");
            if (QWidget* advanced = buildAdvancedPage())
                addCorePage(advanced, u"Device Settings");
        }
        // Gives the still empty controls their first contents, with the updating flag keeping this
        // from being reported as changes.
        refreshControls();
    }

    // A tab change: the page left may refuse, the page shown is told.
    void pageShown(int index) {
        if (index == shownPage)
            return;
        if (shownPage >= 0 && std::size_t(shownPage) < pages.size() && pages[std::size_t(shownPage)]->page &&
            !pages[std::size_t(shownPage)]->page->OnKillActive()) {
            const int back = shownPage;
            tabs->blockSignals(true);
            tabs->setCurrentIndex(back);
            tabs->blockSignals(false);
            return;
        }
        // Recorded before the page is told, so a page that switches tabs from its own OnSetActive
        // is treated as the one being left.
        shownPage = index;
        if (index < 0 || std::size_t(index) >= pages.size())
            return;
        Page& page = *pages[std::size_t(index)];
        if (page.page)
            page.page->OnSetActive();
        else if (page.widget == layoutPage && layoutPage) {
            // The callback may adjust items before the layout page is used, so the controls are
            // brought up to date right after it.
            callback(CPSUICB_REASON_SETACTIVE, nullptr, 0, layoutPage);
            refreshControls();
        }
    }

    // OK or Apply: the shown page lets go, every page applies, the items' apply, then the plug-in's result.
    bool applyAll() {
        if (!mayChange())
            return false;
        if (shownPage >= 0 && std::size_t(shownPage) < pages.size() && pages[std::size_t(shownPage)]->page &&
            !pages[std::size_t(shownPage)]->page->OnKillActive())
            return false;
        inApply = true;
        setResultSent = false;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            Page& page = *pages[i];
            if (page.page && page.page->OnApply() != PSNRET_NOERROR) {
                inApply = false;
                tabs->setCurrentIndex(int(i));
                return false;
            }
        }
        callback(CPSUICB_REASON_APPLYNOW, nullptr, 0, layoutPage);
        writeItemsToDevMode();
        // A page may have sent its own result through the sheet function from OnApply; the default
        // is sent only if none was, so it does not replace the page's value.
        if (!setResultSent)
            sendResult(CPSUI_OK);
        inApply = false;
        // Taken last, because the pages, the callback and the result call can all still write to
        // the device mode through the pointers the plug-in holds.
        result = devMode;
        applied = true;
        for (auto& p : pages)
            p->changed = false;
        applyButton->setEnabled(false);
        refreshControls();
        return true;
    }

    // Passes a result to the plug-in as a SET_RESULT call. The record lies on the stack, so it is
    // valid only during that call.
    void sendResult(LONG_PTR value) {
        SETRESULT_INFO r{};
        r.cbSize = sizeof r;
        r.hSetResult = this;
        r.Result = value;
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        sheetCall(reinterpret_cast<LPARAM>(&r));
        setResultSent = true;
    }

    // Sends whatever reason info currently holds to the entry that fits the kind of sheet. Callers
    // set info.Reason first; lParam is the start parameter at INIT, the result record at
    // SET_RESULT and 0 at DESTROY.
    HRESULT sheetCall(LPARAM lParam) {
        return start.document ? start.plugin->DocumentPropertySheets(&info, lParam)
                              : start.plugin->DevicePropertySheets(&info, lParam);
    }

    // --- the sheet function ---

    LONG_PTR addPage(const PROPSHEETPAGEW& desc, const std::u16string& title) {
        // Returns the address of the new Page as its handle, or 0 if the description is too small,
        // names no creation function, or that function yields no widget. Nothing is added to the
        // sheet when it fails.
        if (desc.dwSize < sizeof(PROPSHEETPAGEW) || !desc.pfnCreatePage)
            return 0;
        auto page = std::make_unique<Page>();
        page->desc = desc;
        page->title = title;
        page->desc.pszTitle = page->title.c_str();
        // The creation function sees the Page's own copy of the description, not the caller's. The
        // page is not in the list yet, so a Changed call made from inside it has no effect.
        page->page = desc.pfnCreatePage(this, tabs, &page->desc);
        if (!page->page || !page->page->Widget()) {
            // A page object that comes without a widget is not kept, so it is released here; end()
            // would never see it.
            if (page->page)
                page->page->Release();
            return 0;
        }
        // The larger value counts in each direction: a widget made at 400 by 300 with a hint of
        // 420 by 250 gets a minimum of 420 by 300.
        page->widget = page->page->Widget();
        // A page laid out by hand has no size hint of its own: the sheet grows to the size it was made in.
        page->widget->setMinimumSize(page->widget->size().expandedTo(page->widget->minimumSizeHint()));
        // Without PSP_USETITLE the title comes from the widget's window title. The Page then
        // stores the text actually shown, which pageTitle returns.
        QString tabTitle = (desc.dwFlags & PSP_USETITLE) ? QString::fromStdU16String(page->title)
                                                         : page->widget->windowTitle();
        tabs->addTab(page->widget, tabTitle);
        page->title = tabTitle.toStdU16String();
        pages.push_back(std::move(page));
        return reinterpret_cast<LONG_PTR>(pages.back().get());
    }

    // Compares addresses without following the handle, so any value may be passed.
    bool ownsPage(LPARAM handle) const {
        for (const auto& p : pages)
            if (reinterpret_cast<LPARAM>(p.get()) == handle)
                return true;
        return false;
    }

    LONG_PTR sheetFunction(UINT function, LPARAM lParam1, LPARAM lParam2) {
        switch (function) {
        // The handle is used up even when the page cannot be made: it leaves the live set first
        // and is deleted either way. A later DestroyPropertySheetPage on it returns FALSE.
        case CPSFUNC_ADD_HPROPSHEETPAGE: {
            auto* handle = reinterpret_cast<PageHandle*>(lParam1);
            if (!liveHandles().count(handle))
                return 0;
            // The sheet owns an added page's description from here on.
            liveHandles().erase(handle);
            const LONG_PTR added = addPage(handle->desc, handle->title);
            delete handle;
            return added;
        }
        case CPSFUNC_ADD_PROPSHEETPAGEW: {
            const auto* desc = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
            if (!desc)
                return 0;
            return addPage(*desc, (desc->dwFlags & PSP_USETITLE) && desc->pszTitle ? desc->pszTitle : u"");
        }
        // Counts the core's pages too, not just those the plug-in added.
        case CPSFUNC_GET_PAGECOUNT:
            return LONG_PTR(pages.size());
        case CPSFUNC_SET_HSTARTPAGE:
            for (std::size_t i = 0; i < pages.size(); ++i)
                if (reinterpret_cast<LPARAM>(pages[i].get()) == lParam1) {
                    tabs->setCurrentIndex(int(i));
                    return 1;
                }
            return 0;
        // Accepts a page's handle or the sheet's own. Sending marks the result as sent, which
        // stops applyAll from adding its default during the same apply.
        case CPSFUNC_SET_RESULT:
            if (!ownsPage(lParam1) && lParam1 != reinterpret_cast<LPARAM>(this))
                return 0;
            sendResult(lParam2);
            return 1;
        default:
            return 0;
        }
    }

    // --- IPropSheetSite ---

    Page* pageOf(IPropSheetPage* p) {
        for (auto& page : pages)
            if (page->page == p)
                return page.get();
        return nullptr;
    }
    void Changed(IPropSheetPage* p) override {
        if (Page* page = pageOf(p)) {
            page->changed = true;
            applyButton->setEnabled(mayChange());
        }
    }
    void Unchanged(IPropSheetPage* p) override {
        if (Page* page = pageOf(p))
            page->changed = false;
        // Apply stays enabled as long as another page still reports changes.
        const bool any = std::any_of(pages.begin(), pages.end(), [](const auto& pg) { return pg->changed; });
        applyButton->setEnabled(any && mayChange());
    }
    void PressButton(INT button) override {
        switch (button) {
        case PSBTN_OK:
            // Without permission there is nothing to apply, so OK just closes the dialog.
            // Otherwise a failed apply leaves it open with the page concerned in view.
            if (!mayChange() || applyAll())
                dialog->accept();
            break;
        case PSBTN_APPLYNOW:
            applyAll();
            break;
        case PSBTN_CANCEL:
            dialog->reject();
            break;
        default:
            break;
        }
    }
    const WCHAR* Caption() override { return caption.c_str(); }
    QWidget* Window() override { return dialog.get(); }
    HANDLE ComPropSheet() override { return this; }

    // Takes the sheet down in a fixed order and is run once per sheet, by startSheet after a
    // refused INIT or by the PropertySheet destructor. The State must still be live, as the
    // plug-in may call back during it.
    void end() {
        if (dialog)
            dialog->hide();
        // Pages go before the plug-in's DESTROY, which frees what they work on.
        for (auto& p : pages) {
            if (p->page) {
                p->page->Release();
                // Cleared because removing tabs below can signal a tab change, and pageShown would
                // otherwise call an object that has been released.
                p->page = nullptr;
            }
        }
        // Removing a tab does not delete its widget. The widgets are deleted explicitly
        // afterwards, while the plug-in's data still exists, and not later together with the
        // dialog.
        if (tabs)
            while (tabs->count())
                tabs->removeTab(0);
        for (auto& p : pages)
            delete p->widget;
        pages.clear();
        if (initialised) {
            info.Reason = PROPSHEETUI_REASON_DESTROY;
            sheetCall(0);
            initialised = false;
        }
        dialog.reset();
    }
};

namespace {

// The function handed to the plug-in in PROPSHEETUI_INFO. A handle whose sheet is gone gets 0, the
// same answer as a failed call.
LONG_PTR comPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    auto* state = static_cast<PropertySheet::State*>(sheet);
    if (!liveSheets().count(state))
        return 0;
    return state->sheetFunction(function, lParam1, lParam2);
}

} // namespace

namespace uihost {

// Turns the poemuiobj a plug-in passes back into its sheet, or null if no such sheet is live.
PropertySheet::State* liveSheet(void* poemuiobj) {
    auto* state = static_cast<PropertySheet::State*>(poemuiobj);
    return liveSheets().count(state) ? state : nullptr;
}

HRESULT updateUiSetting(PropertySheet::State* sheet, void* optItem) {
    return sheet->itemUpdated(optItem);
}

// Builds the sheet: the common items, CommonUIProp, the plug-in's INIT; ERROR_BAD_DRIVER when it refuses.
DWORD startSheet(SheetStart start, std::unique_ptr<PropertySheet::State>& out) {
    auto s = std::make_unique<PropertySheet::State>();
    s->start = std::move(start);
    // Moved to its final place before any pointer into it is taken; publicDm and privateDm work on
    // this buffer from here on.
    s->devMode = std::move(s->start.devMode);
    s->printerName = s->start.setup.printerName;
    s->caption = s->printerName + (s->start.document ? u" Printing Preferences" : u" Properties");

    // A printer's property sheet has no core items, so there the plug-in's items start at index 0.
    if (s->start.document)
        s->buildDriverItems();
    s->linkTypes();

    // The plug-in's items: their count first, then the items themselves after the core's.
    OEMCUIPPARAM& cui = s->cui;
    cui.cbSize = sizeof cui;
    cui.poemuiobj = s.get();
    cui.hPrinter = s->start.setup.printer;
    cui.pPrinterName = s->printerName.data();
    cui.pPublicDM = s->publicDm();
    cui.pOEMDM = s->privateDm();
    cui.dwFlags = s->start.setup.flags;
    const DWORD mode = s->start.document ? OEMCUIP_DOCPROP : OEMCUIP_PRNPROP;
    // In this first call pOEMOptItems is null, which marks it as the request for the count. A
    // failure, a count of 0 or one above 256 means the sheet runs without plug-in items; it does
    // not stop the sheet from opening.
    HRESULT hr = s->start.plugin->CommonUIProp(mode, &cui);
    if (SUCCEEDED(hr) && cui.cOEMOptItems > 0 && cui.cOEMOptItems <= 256) {
        OPTITEM blank{};
        blank.cbSize = sizeof blank;
        // Growing the array can move it, so the item pointers in cui are set after this line. The
        // new entries start zeroed with their size filled in.
        s->items.resize(s->driverItems + cui.cOEMOptItems, blank);
        cui.pDrvOptItems = s->driverItems ? s->items.data() : nullptr;
        cui.cDrvOptItems = s->driverItems;
        cui.pOEMOptItems = s->items.data() + s->driverItems;
        hr = s->start.plugin->CommonUIProp(mode, &cui);
        if (FAILED(hr))
            s->items.resize(s->driverItems);
    } else {
        cui.cOEMOptItems = 0;
    }
    // The count is taken from the array, not from what the second call left in cui, so count and
    // pointers describe the items that really exist.
    cui.cOEMOptItems = DWORD(s->items.size() - s->driverItems);
    cui.pDrvOptItems = s->driverItems ? s->items.data() : nullptr;
    cui.cDrvOptItems = s->driverItems;
    cui.pOEMOptItems = cui.cOEMOptItems ? s->items.data() + s->driverItems : nullptr;

    // Comes after the items have settled, because the controls keep indices into them, and before
    // INIT, because the plug-in adds its pages to these tabs.
    s->buildDialog();

    OEMUIPSPARAM& ps = s->ps;
    ps.cbSize = sizeof ps;
    ps.poemuiobj = s.get();
    ps.hPrinter = s->start.setup.printer;
    ps.pPrinterName = s->printerName.data();
    ps.pPublicDM = s->publicDm();
    ps.pOEMDM = s->privateDm();
    ps.dwFlags = s->start.setup.flags;

    PROPSHEETUI_INFO& info = s->info;
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = s.get();
    info.pfnComPropSheet = comPropSheet;
    // Points at a member of the State, not at a local, so the block remains valid after INIT for a
    // plug-in that keeps the pointer.
    info.lParamInit = reinterpret_cast<LPARAM>(&ps);
    hr = s->sheetCall(info.lParamInit);
    if (FAILED(hr)) {
        s->initialised = true; // a refused INIT still gets its DESTROY
        s->end();
        return ERROR_BAD_DRIVER;
    }
    s->initialised = true;
    s->tabs->setCurrentIndex(0);
    // Tab signals were blocked while pages were being added. The first page is now told directly,
    // and as shownPage is still -1, no page is asked to let go first.
    s->tabs->blockSignals(false);
    s->pageShown(s->tabs->currentIndex());
    out = std::move(s);
    return ERROR_SUCCESS;
}

} // namespace uihost

// Opens a sheet for document or printer settings. Errors from building the device mode or from
// starting the sheet are passed on, and out is replaced only on success.
DWORD UiHost::openSheet(bool document, const UiSheetSetup& setup, std::unique_ptr<PropertySheet>& out) {
    if (!isLoaded())
        return ERROR_INVALID_HANDLE;
    uihost::SheetStart start;
    start.plugin = uihost::hostPlugin(*impl_);
    start.driver = uihost::hostServices(*impl_);
    start.document = document;
    start.setup = setup;
    if (const DWORD error = buildDevMode(setup, start.devMode); error != ERROR_SUCCESS)
        return error;
    std::unique_ptr<PropertySheet::State> state;
    if (const DWORD error = uihost::startSheet(std::move(start), state); error != ERROR_SUCCESS)
        return error;
    out.reset(new PropertySheet(std::move(state)));
    return ERROR_SUCCESS;
}

PropertySheet::PropertySheet(std::unique_ptr<State> state) : state_(std::move(state)) {}

PropertySheet::~PropertySheet() {
    // Runs before the State is destroyed, so the plug-in's last calls still find the sheet among
    // the live ones.
    if (state_)
        state_->end();
}

// The dialog still belongs to the sheet and is destroyed with it.
QDialog* PropertySheet::dialog() {
    return state_->dialog.get();
}

// True when the dialog was accepted and something was applied. Apply followed by Cancel gives
// false, although applied() is then true and result() holds the applied settings; OK on a sheet
// without permission gives false as well.
bool PropertySheet::exec() {
    return state_->dialog->exec() == QDialog::Accepted && state_->applied;
}

bool PropertySheet::apply() {
    return state_->applyAll();
}

bool PropertySheet::applied() const {
    return state_->applied;
}

const std::vector<std::uint8_t>& PropertySheet::result() const {
    return state_->result;
}

// A copy of the working device mode, including changes that have not been applied; result() has
// the applied state.
std::vector<std::uint8_t> PropertySheet::current() const {
    return state_->devMode;
}

int PropertySheet::pageCount() const {
    return int(state_->pages.size());
}

QWidget* PropertySheet::page(int index) const {
    return index >= 0 && index < pageCount() ? state_->pages[std::size_t(index)]->widget : nullptr;
}

std::u16string PropertySheet::pageTitle(int index) const {
    return index >= 0 && index < pageCount() ? state_->pages[std::size_t(index)]->title : std::u16string();
}

// Takes the same route as a click on the tab, so the page being left can refuse.
void PropertySheet::showPage(int index) {
    state_->tabs->setCurrentIndex(index);
}

// Direct access to the array, the core's items first. Writing Sel here updates neither controls
// nor device mode; select does both.
OPTITEM* PropertySheet::items() {
    return state_->items.data();
}

DWORD PropertySheet::itemCount() const {
    return DWORD(state_->items.size());
}

// Also the index of the plug-in's first item.
DWORD PropertySheet::driverItemCount() const {
    return state_->driverItems;
}

void PropertySheet::select(DWORD item, LONG sel) {
    state_->select(item, sel);
}

} // namespace platform

extern "C" {

// Copies description and title, so the caller's record may go away afterwards. The handle belongs
// to the caller until it is added to a sheet or destroyed.
HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page) {
    using platform::PageHandle;
    if (!page || page->dwSize < sizeof(PROPSHEETPAGEW) || !page->pfnCreatePage)
        return nullptr;
    auto* handle = new PageHandle;
    handle->desc = *page;
    if ((page->dwFlags & PSP_USETITLE) && page->pszTitle)
        handle->title = page->pszTitle;
    // Set after the title is in place, since assigning the string can move its buffer.
    handle->desc.pszTitle = handle->title.c_str();
    platform::liveHandles().insert(handle);
    return handle;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    auto* handle = static_cast<platform::PageHandle*>(page);
    // Erasing doubles as the check: null, an unknown handle, one already destroyed or one a sheet
    // has taken over is not in the set, and gives FALSE without being touched.
    if (!platform::liveHandles().erase(handle))
        return FALSE;
    delete handle;
    return TRUE;
}
}
