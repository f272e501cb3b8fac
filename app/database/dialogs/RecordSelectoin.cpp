/*
 * Lets the user choose a character set and select list rows for printing, while m_selection does
 * the reading. The first showEvent fills the box and the list; after that a change of the box
 * reloads the list, and Print is switched on or off after each reload and selection change. Marks
 * go back to m_selection by row position, so the list must keep the order of listLines().
 */
#include "RecordSelectoin.h"

#include "DialogSupport.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

using namespace dbdialogs;

CRecordSelectoin::CRecordSelectoin(QWidget* parent) : QDialog(parent) {
    withId(this, kTemplate);
    setWindowTitle(captionText(kTemplate));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(captionText(40473)), 0, 0, 1, 3);
    layout->addWidget(new QLabel(captionText(40474)), 1, 0, 1, 3);
    m_list = withId(new QListWidget, 40472);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 2, 0, 1, 3);
    layout->addWidget(new QLabel(captionText(40475)), 3, 0, Qt::AlignRight);
    m_charSet = withId(new QComboBox, 40470);
    layout->addWidget(m_charSet, 3, 1);
    auto* selectAll = withId(new QPushButton(captionText(40471)), 40471);
    layout->addWidget(selectAll, 3, 2);
    m_print = withId(new QPushButton(captionText(40476)), 1);
    m_print->setDefault(true);
    auto* cancel = withId(new QPushButton(captionText(40477)), 2);
    layout->addWidget(m_print, 4, 1);
    layout->addWidget(cancel, 4, 2);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { enablePrint(); });
    connect(m_charSet, &QComboBox::currentIndexChanged, this, [this] { OnCharSetChanged(); });
    connect(selectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(m_print, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        logInfo(u"Select Record:Cancel:Click");
        reject();
    });
}

CRecordSelectoin::~CRecordSelectoin() {
    logDebug(u"Select Record:Destroy");
}

// The records are read here and not in the constructor, because setPath is called in between.
// m_initialised keeps a later show from reloading the list and losing the selection.
void CRecordSelectoin::showEvent(QShowEvent* event) {
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CRecordSelectoin::OnInitDialog() {
    m_initialised = true;
    {
        // Inserting into an empty box makes its first row current, which would run
        // OnCharSetChanged and load the records before the box is complete. The index is then put
        // to -1, so the first load starts with no character set chosen.
        const QSignalBlocker quiet(m_charSet);
        for (const RecordCharSetRow& row : kRecordCharSets) {
            if (row.stringId == -1)
                break;
            std::u16string text;
            if (!loadResourceString(static_cast<std::uint32_t>(row.stringId), text))
                break;
            m_charSet->insertItem(row.comboIndex, fromU16(text));
        }
        m_charSet->setCurrentIndex(-1);
    }
    const std::uint32_t result = LoadRecordList();
    enablePrint();
    if (result != 0)
        ShowErrorCodeMessage(result, this, mb::ICONWARNING);
}

std::uint32_t CRecordSelectoin::LoadRecordList() {
    m_list->clear();
    std::int32_t toSelect = -1;
    const std::uint32_t result = m_selection.loadRecordList(m_charSet->currentIndex(), toSelect);
    // loadRecordList may name the row the box should show. With 4 rows, 0 to 3 are taken, while -1
    // or 4 leaves the box as it was. Signals are held back because the change would start
    // LoadRecordList again from within itself.
    if (toSelect >= 0 && toSelect < m_charSet->count()) {
        const QSignalBlocker quiet(m_charSet);
        m_charSet->setCurrentIndex(toSelect);
    }
    for (const std::u16string& line : m_selection.listLines())
        m_list->addItem(fromU16(line));
    return result;
}

void CRecordSelectoin::OnCharSetChanged() {
    logInfo(u"Select Record:Char Set:Select");
    const std::uint32_t result = LoadRecordList();
    // A reloaded list has nothing selected, so this turns Print off until a row is picked.
    enablePrint();
    if (result != 0)
        ShowErrorCodeMessage(result, this, mb::ICONWARNING);
}

void CRecordSelectoin::enablePrint() {
    m_print->setEnabled(!m_list->selectedItems().isEmpty());
}

void CRecordSelectoin::OnSelectAll() {
    logInfo(u"Select Record:Select All:Click");
    m_list->selectAll();
    enablePrint();
}

void CRecordSelectoin::OnPrint() {
    logInfo(u"Select Record:Print:Click");
    // One flag per row in list order: rows 0 and 2 selected out of 3 give true, false, true. The
    // marks are set before accept(), so they are in place when the opener reads entries().
    std::vector<bool> selected(static_cast<std::size_t>(m_list->count()));
    for (int i = 0; i < m_list->count(); ++i)
        selected[static_cast<std::size_t>(i)] = m_list->item(i)->isSelected();
    m_selection.setMarks(selected);
    accept();
}
