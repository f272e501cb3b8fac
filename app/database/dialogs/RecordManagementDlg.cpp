/*
 * Edits the records of a database one at a time, with a box per field and a row of navigation
 * buttons. The opener has to set m_database before the first show, when OnInitDialog creates the
 * RecordEditor that holds the current position. Each text change goes straight to the editor, so
 * OK has nothing left to collect. The navigation methods move the editor first and then refill the
 * boxes and numbers from it. updateControls derives the enabled state of the controls from the
 * editor and the boxes.
 */
#include "RecordManagementDlg.h"

#include "DialogSupport.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

using namespace dbdialogs;

namespace {

// Falls back to a short text such as "|<" when the image resource is missing or cannot be decoded,
// so the button is never blank.
QPushButton* imageButton(int id, int image, const char* fallback) {
    auto* button = withId(new QPushButton, id);
    // A picture alone says nothing to a screen reader or a new user: the button's caption is its tooltip.
    button->setToolTip(captionText(id));
    QPixmap pixmap;
    if (pixmap.loadFromData(resourceImage(static_cast<std::uint32_t>(image))))
        button->setIcon(QIcon(pixmap));
    else
        button->setText(QString::fromLatin1(fallback));
    return button;
}

} // namespace

CRecordManagementDlg::CRecordManagementDlg(QWidget* parent) : QDialog(parent) {
    // Its construction line is the opener's (the database pane), which gives it its working copy.
    withId(this, kTemplate);
    setWindowTitle(captionText(kTemplate));
    // The 22 field rows scroll when the screen is lower than they are; the navigation row and the buttons
    // below them keep their height.
    auto* outer = new QVBoxLayout(this);
    // Has no parent here; the scroll area takes ownership of it in setWidget.
    auto* rows = new QWidget;
    auto* layout = new QGridLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rows);
    m_rows = scroll;
    outer->addWidget(scroll, 1);
    for (int i = 0; i < 22; ++i) {
        m_names[static_cast<std::size_t>(i)] = withId(new QLabel, 44700 + i);
        m_fields[static_cast<std::size_t>(i)] = withId(new QLineEdit, 44722 + i);
        m_fields[static_cast<std::size_t>(i)]->setFrame(false);
        onDialogFace(m_fields[static_cast<std::size_t>(i)]);
        auto* line = withId(new QFrame, 44744 + i);
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(m_names[static_cast<std::size_t>(i)], i * 2, 0);
        layout->addWidget(withId(new QLabel(QStringLiteral(":")), 45307 + i), i * 2, 1);
        layout->addWidget(m_fields[static_cast<std::size_t>(i)], i * 2, 2);
        layout->addWidget(line, i * 2 + 1, 2);
        const std::size_t box = static_cast<std::size_t>(i);
        // The index is captured by value because the lambda outlives the loop. The handler runs
        // for typing, pasting and setText alike.
        connect(m_fields[box], &QLineEdit::textChanged, this, [this, box](const QString& text) {
            // A value holds no tab and no line break, also when pasted: the database file could not keep
            // them (its reader ends a value at the line break).
            if (text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\r')) ||
                text.contains(QLatin1Char('\n'))) {
                QString kept = text;
                kept.remove(QLatin1Char('\t')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
                // setText moves the cursor to the end, so the position is saved first and limited
                // to the shorter text. With "a", a tab and "b" and the cursor at 3, the kept text
                // is "ab" and the cursor goes to 2.
                const int cursor = std::min<int>(int(kept.size()), m_fields[box]->cursorPosition());
                m_fields[box]->setText(kept); // stores it through this notification again
                m_fields[box]->setCursorPosition(cursor);
                // The nested call made by setText has already stored the cleaned text; going on
                // would store the uncleaned text over it.
                return;
            }
            // Refilling the boxes also ends up here and writes to the editor's current record. The
            // editor therefore has to move before the boxes change, or the new record's text would
            // be stored in the old one. Before OnInitDialog there is no editor and nothing is
            // stored.
            if (m_editor)
                m_editor->setValue(box, toU16(text));
            updateControls();
        });
    }
    auto* navigation = new QHBoxLayout;
    m_top = imageButton(44766, 503, "|<");
    m_previous = imageButton(44767, 504, "<");
    m_number = withId(new QLineEdit, 44768);
    m_number->setAlignment(Qt::AlignRight);
    // Typed keys are digits only (the event filter); a pasted text is taken as it is and read as a number.
    m_number->setMaxLength(4);
    // The filter has to see Enter before the dialog does, because OK is the default button and
    // would close the dialog.
    m_number->installEventFilter(this);
    m_count = withId(new QLabel(QStringLiteral("1")), 44770);
    m_next = imageButton(44772, 505, ">");
    m_last = imageButton(44773, 506, ">|");
    m_insert = imageButton(44774, 501, "+");
    m_delete = imageButton(44775, 502, "-");
    auto* numberCaption = withId(new QLabel(captionText(44765)), 44765);
    numberCaption->setBuddy(m_number);
    navigation->addWidget(numberCaption);
    navigation->addWidget(m_top);
    navigation->addWidget(m_previous);
    navigation->addWidget(m_number);
    navigation->addWidget(withId(new QLabel(QStringLiteral("／")), 44769));
    navigation->addWidget(m_count);
    navigation->addWidget(m_next);
    navigation->addWidget(m_last);
    navigation->addWidget(m_insert);
    navigation->addWidget(m_delete);
    outer->addLayout(navigation);
    auto* ok = withId(new QPushButton(captionText(44776)), 44776);
    auto* cancel = withId(new QPushButton(captionText(44777)), 44777);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(m_top, &QPushButton::clicked, this, [this] { OnTop(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { OnPrevious(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(m_last, &QPushButton::clicked, this, [this] { OnLast(); });
    connect(m_insert, &QPushButton::clicked, this, [this] { OnInsert(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    // The edits are already in the database given to the editor, so this only logs and closes.
    connect(ok, &QPushButton::clicked, this, [this] {
        logInfo(u"Edit Record:OK:Click");
        logIndex();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        logInfo(u"Edit Record:Cancel:Click");
        reject();
    });
}

CRecordManagementDlg::~CRecordManagementDlg() {
    logDebug(u"Edit Record Dialog:Destroy");
}

// Initialization waits for the first show because m_database is not yet set during construction.
// The flag keeps a later show from creating a new editor and losing the current position.
void CRecordManagementDlg::showEvent(QShowEvent* event) {
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

QSize CRecordManagementDlg::sizeHint() const {
    // All rows when the screen has room for them, else as many as it has room for.
    const QWidget* rows = m_rows->widget();
    // The part of the rows that does not fit the viewport. With rows 700 high and a viewport of
    // 300, 400 is added to the base height; a negative difference adds nothing.
    const int extra = rows->sizeHint().height() - m_rows->viewport()->height();
    QSize hint = QDialog::sizeHint();
    hint.setHeight(hint.height() + std::max(0, extra));
    // Horizontal scrolling is switched off, so the width has to hold the full rows, the vertical
    // scroll bar and the margins, or the right edge could not be reached.
    hint.setWidth(
        std::max(hint.width(), rows->sizeHint().width() + m_rows->verticalScrollBar()->sizeHint().width() +
                                   layout()->contentsMargins().left() + layout()->contentsMargins().right()));
    if (const QScreen* where = screen()) {
        // Room for the window's title bar and frame.
        constexpr int kFrameRoom = 48;
        // On a screen with 768 available the height is held to 720, and the rows scroll.
        hint.setHeight(std::min(hint.height(), where->availableGeometry().height() - kFrameRoom));
    }
    return hint;
}

void CRecordManagementDlg::OnInitDialog() {
    m_initialised = true;
    logDebug(u"Edit Record Dialog:Initialize:Start");
    // Without a database no editor is created and the boxes stay empty. The flag is already set,
    // so a later show does not try again.
    if (!m_database)
        return;
    // Has to exist before showNumbers and showRecord, which use it without a null check.
    m_editor = std::make_unique<RecordEditor>(*m_database, m_current);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->setMaxLength(80);
        m_names[i]->setText(fromU16(m_database->table.fieldNames[i].str()));
    }
    showNumbers();
    showRecord();
    logIndex();
    logDebug(u"Edit Record Dialog:Initialize:End");
}

void CRecordManagementDlg::logIndex() {
    if (m_editor)
        logDebug(u"Selected Record = " + QString::number(m_editor->current()).toStdU16String());
}

void CRecordManagementDlg::showRecord() {
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setText(fromU16(m_editor->boxText(i)));
    // Needed although setText triggers the same update: a box whose text stays equal sends no
    // signal, and during the refill the boxes hold a mix of two records. This call sees the
    // complete new record.
    updateControls();
}

void CRecordManagementDlg::showNumbers() {
    m_number->setText(fromU16(m_editor->numberText()));
    m_count->setText(fromU16(m_editor->countText()));
}

void CRecordManagementDlg::updateControls() {
    if (!m_editor)
        return;
    // Only the Next button depends on the box contents, so this method has to run on each edit and
    // not just after a move.
    const bool anyText = std::any_of(m_fields.begin(), m_fields.end(),
                                     [](const QLineEdit* box) { return !box->text().isEmpty(); });
    m_top->setEnabled(m_editor->canTop());
    m_previous->setEnabled(m_editor->canPrevious());
    m_next->setEnabled(m_editor->canNext(anyText));
    m_last->setEnabled(m_editor->canLast());
    m_insert->setEnabled(m_editor->canInsert());
    m_delete->setEnabled(m_editor->canDelete());
    // With no records there is nothing a typed value could belong to, so the boxes and the number
    // field are locked until a record is inserted.
    for (QLineEdit* box : m_fields)
        box->setEnabled(!m_editor->empty());
    m_number->setEnabled(!m_editor->empty());
}

void CRecordManagementDlg::OnTop() {
    logInfo(u"Edit Record:Top:Click");
    m_editor->top();
    showRecord();
    showNumbers();
    logIndex();
}

void CRecordManagementDlg::OnPrevious() {
    logInfo(u"Edit Record:Forward:Click");
    m_editor->previous();
    showRecord();
    showNumbers();
    logIndex();
}

void CRecordManagementDlg::OnNext() {
    logInfo(u"Edit Record:Next:Click");
    // When the editor refuses to move, the display already matches the current record and is left
    // alone.
    if (!m_editor->next())
        return;
    showNumbers();
    showRecord();
    logIndex();
}

void CRecordManagementDlg::OnLast() {
    logInfo(u"Edit Record:Last:Click");
    m_editor->last();
    showRecord();
    showNumbers();
    logIndex();
}

void CRecordManagementDlg::OnInsert() {
    logInfo(u"Edit Record:Insert:Click");
    // A refused insert changes nothing, so no refresh is needed.
    if (!m_editor->insert())
        return;
    showNumbers();
    showRecord();
    logIndex();
}

void CRecordManagementDlg::OnDelete() {
    logInfo(u"Edit Record:Delete:Click");
    if (m_editor->empty())
        return;
    const QString question = dialogText(10210, this);
    const QString caption = dialogText(kStringProductName, this);
    // Any answer other than OK leaves the record in place.
    if (messageBoxProvider().show(this, question, caption, mb::OKCANCEL | mb::ICONWARNING) != mb::IDOK)
        return;
    logInfo(u"Delete Record:Yes:Click");
    m_editor->remove();
    // Removing a record changes the count as well as the record shown, so both are read again from
    // the editor.
    showNumbers();
    showRecord();
    logIndex();
}

// Returning true swallows the event and false lets it reach the number field. Only key events of
// that field are examined.
bool CRecordManagementDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_number && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        // A typed character other than a digit is dropped; keys with Ctrl (paste among them) go on.
        const QString typed = keyEvent->text();
        // The letter "a" is dropped and "5" passes. Backspace passes too, because its text is a
        // control character and not printable, and arrow keys carry no text at all.
        if (event->type() == QEvent::KeyPress && !keyEvent->modifiers().testFlag(Qt::ControlModifier) &&
            typed.size() == 1 && typed[0].isPrint() && !typed[0].isDigit())
            return true;
        // The jump happens on the press only, but the release is swallowed as well, so one
        // keystroke moves once and nothing of it reaches the dialog. If jumpTo refuses the number,
        // the record shown and the typed text stay as they are.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Taken before the default button sees it.
            if (event->type() == QEvent::KeyPress && m_editor && m_editor->jumpTo(toU16(m_number->text()))) {
                showRecord();
                showNumbers();
                logIndex();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
