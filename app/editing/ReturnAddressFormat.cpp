/*
 * Ties a rich text field for a return address to the boxes for face, style, size, alignment and
 * character set, in both directions. A user's choice goes from the boxes into the text, and a
 * moved cursor or selection fills the boxes from the text's format. The two directions share
 * familyList, the scripts and faces of the current family, and fontInfo, the font description that
 * is later written to the address record. prepare comes first, because it fills the boxes and
 * loads that font data. Without a positive dpi, sizes are not converted and families are not
 * loaded.
 */
#include "ReturnAddressFormat.h"

#include "EditingMessage.h"
#include "EditingText.h"
#include "ReturnAddressPageLogic.h"
#include "ReturnAddressText.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/render/CWinAddressLabelObject.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSet>

#include <algorithm>

namespace {

// Shared by all instances. A negative value means no override; 0 is a real override and makes
// dpi() report that no display resolution is known.
int g_dpiOverride = -1;

QString wide(const WCHAR* text, std::size_t capacity) {
    const std::u16string_view view = fontNameView(text, capacity);
    return QString::fromUtf16(view.data(), qsizetype(view.size()));
}

int leadingNumber(const QString& text) {
    return retaddrpage::sizeTextValue(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
}

// The installed faces of every character set, once per name.
QStringList installedFaces() {
    LOGFONTW all{};
    all.lfCharSet = gdi::DEFAULT_CHARSET;
    QSet<QString> seen;
    QStringList faces;
    for (const ENUMLOGFONTEXW& e : enumerateFonts(all)) {
        const QString face = wide(e.elfLogFont.lfFaceName, 32);
        if (!face.isEmpty() && !seen.contains(face)) {
            seen.insert(face);
            faces << face;
        }
    }
    faces.sort(Qt::CaseInsensitive);
    return faces;
}

QComboBox* makeBox(QWidget* owner, int id) {
    auto* box = new QComboBox(owner);
    box->setObjectName(QString::number(id));
    return box;
}

} // namespace

// The owner is the Qt parent of this object and of the text field and boxes, so Qt deletes them
// and no destructor has to.
ReturnAddressFormat::ReturnAddressFormat(QWidget* owner, const ReturnAddressFormatIds& ids, bool pageLogs)
    : QObject(owner), owner_(owner), pageLogs_(pageLogs), text_(new CRARichEditCtrl(owner)),
      face_(makeBox(owner, ids.face)), style_(makeBox(owner, ids.style)), size_(makeBox(owner, ids.size)),
      alignment_(makeBox(owner, ids.alignment)), charSet_(makeBox(owner, ids.charSet)) {
    text_->setObjectName(QString::number(ids.text));
    size_->setEditable(true);
    // Typed sizes must not become list entries, and without a completer the box does not extend a
    // half-typed number to a longer entry.
    size_->setInsertPolicy(QComboBox::NoInsert);
    size_->setCompleter(nullptr);
    QLineEdit* edit = size_->lineEdit();
    edit->setObjectName(QStringLiteral("1001"));
    edit->setMaxLength(3);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->installEventFilter(this);
    // activated and textEdited fire only on user action, not when code calls setCurrentIndex or
    // setText. That lets OnTextSelectionChanged and ShowFormatControls fill the boxes without
    // applying a format back to the text.
    connect(face_, &QComboBox::activated, this, &ReturnAddressFormat::OnFaceSelected);
    connect(style_, &QComboBox::activated, this, &ReturnAddressFormat::OnStyleSelected);
    connect(size_, &QComboBox::activated, this, &ReturnAddressFormat::OnSizeSelected);
    connect(edit, &QLineEdit::textEdited, this, &ReturnAddressFormat::OnSizeEdited);
    connect(charSet_, &QComboBox::activated, this, &ReturnAddressFormat::OnCharsetSelected);
    connect(alignment_, &QComboBox::activated, this, &ReturnAddressFormat::OnAlignmentSelected);
    // QTextEdit reports format changes through textChanged too. Comparing the raw text with the
    // last one passes on only changes of the characters themselves.
    connect(text_, &QTextEdit::textChanged, this, [this] {
        const QString now = text_->document()->toRawText();
        if (now == lastText_)
            return;
        lastText_ = now;
        emit textContentChanged();
    });
    connect(text_, &QTextEdit::cursorPositionChanged, this, &ReturnAddressFormat::OnTextSelectionChanged);
    connect(text_, &QTextEdit::selectionChanged, this, &ReturnAddressFormat::OnTextSelectionChanged);
}

// The order is override, then the owner's own resolution, then the primary screen. The result is 0
// when none of them gives a value, and callers must test for that before converting sizes.
int ReturnAddressFormat::dpi() const {
    if (g_dpiOverride >= 0)
        return g_dpiOverride;
    if (owner_ && owner_->logicalDpiY() > 0)
        return owner_->logicalDpiY();
    const QScreen* screen = QApplication::primaryScreen();
    return screen ? int(screen->logicalDotsPerInchY()) : 0;
}

void ReturnAddressFormat::setDisplayDpiOverride(int value) {
    g_dpiOverride = value;
}

// Without a property of its own the object works on the user's default address, so edits then land
// in the application settings. The result is null when there are no settings either.
AddressProperty* ReturnAddressFormat::target() const {
    if (property)
        return property;
    kbxlog::debug(u"Get User Default of Return-Address Property:Call");
    AppSettingManager* settings = AppSettingManager::GetInstance();
    return settings ? settings->userDefaults.address.get() : nullptr;
}

QLineEdit* ReturnAddressFormat::sizeEdit() const {
    return size_->lineEdit();
}

void ReturnAddressFormat::log(const char16_t* editorText, const char16_t* pageText) const {
    kbxlog::info(pageLogs_ ? pageText : editorText);
}

// DEFAULT_CHARSET is also a valid character set, so only found tells a match from a miss. The
// pointer must not be null.
std::uint8_t ReturnAddressFormat::charSetOfName(const QString& name, bool* found) const {
    for (const auto& [script, charSet] : familyList.scripts) {
        if (QString::fromStdU16String(script) == name) {
            *found = true;
            return charSet;
        }
    }
    *found = false;
    return gdi::DEFAULT_CHARSET;
}

QString ReturnAddressFormat::nameOfCharSet(std::uint8_t charSet) const {
    for (const auto& [script, set] : familyList.scripts)
        if (set == charSet)
            return QString::fromStdU16String(script);
    return {};
}

// Replaces familyList even when it fails: with no dpi the list stays empty, and later character
// set lookups find nothing.
bool ReturnAddressFormat::fillFamily(const QString& face) {
    familyList = FontScriptList();
    if (dpi() <= 0)
        return false;
    CDC dc(1, 1, CDC::Depth::Color);
    WCHAR name[32] = {};
    // 31 characters leave room for the terminator in the 32-element name. The temporary string
    // behind utf16() lives until the end of this statement, which is long enough for the copy.
    copyFontName(name, 32, reinterpret_cast<const WCHAR*>(face.left(31).utf16()));
    return FillFontComboList(&dc, name, &familyList) == 0;
}

void ReturnAddressFormat::prepare() {
    face_->clear();
    face_->addItems(installedFaces());
    face_->setCurrentIndex(0);
    style_->clear();
    for (int id : kStyleTexts)
        style_->addItem(editing::loadText(id, owner_));
    style_->setCurrentIndex(0);
    alignment_->clear();
    for (int id : kAlignmentTexts)
        alignment_->addItem(editing::loadText(id, owner_));
    alignment_->setCurrentIndex(0);
    size_->clear();
    for (int size : kSizes)
        size_->addItem(QString::number(size));
    size_->setCurrentIndex(kSelectedSizeIndex);
    // The boxes must be filled by now, as ShowFormatControls selects existing entries, and it
    // needs the family that loadFontOf loads. The last call then puts the resulting choice into
    // the text's default format without touching a selection.
    loadFontOf(target());
    ShowFormatControls();
    ApplyFormatControls(false);
}

void ReturnAddressFormat::loadFontOf(const AddressProperty* record) {
    fontInfo = TextRun();
    if (CWinAddressLabelObject::GetFontInfo(record, nullptr, &fontInfo) == 0 && dpi() > 0) {
        fillFamily(wide(fontInfo.logFont.lfFaceName, 32));
        // In a LOGFONT a width of 0 lets the font mapper pick the natural width for the height, so
        // no stretched width carries over from the record.
        fontInfo.logFont.lfWidth = 0;
    }
}

// Empty both when nothing is selected and when the selected name is not among the current family's
// scripts.
std::optional<std::uint32_t> ReturnAddressFormat::selectedCharSet() const {
    if (charSet_->currentIndex() < 0)
        return std::nullopt;
    bool found = false;
    const std::uint8_t set = charSetOfName(charSet_->currentText(), &found);
    return found ? std::optional<std::uint32_t>(set) : std::nullopt;
}

void ReturnAddressFormat::ShowReturnAddressText(const ReturnAddress& address) {
    {
        // One change for the owner, after the text is whole: the formats of each character are no edits.
        const QSignalBlocker block(text_);
        retaddr::showText(*text_->document(), address.text, text_->defaultFormat(), dpi());
        text_->document()->clearUndoRedoStacks();
        text_->document()->setModified(false);
    }
    // The blocked signals are made up for by this single one. The handler in the constructor
    // compares the whole new text with the last one and announces a content change only if they
    // differ.
    emit text_->textChanged();
}

void ReturnAddressFormat::ReadReturnAddressText(KBXString& out) {
    // faceVariants holds what SelectCharsetFaces last chose, so the reading depends on the family
    // and character set picked before.
    retaddr::readText(*text_->document(), out, dpi(), faceVariants);
    text_->document()->setModified(false);
}

// Collects a value from each box that has one. A box without a selection, or an empty size, adds
// nothing, so that property of the text keeps its current and possibly mixed values.
void ReturnAddressFormat::ApplyFormatControls(bool toSelection) {
    QTextCharFormat change;
    if (face_->currentIndex() >= 0)
        retaddr::setFaceOfFormat(change, face_->currentText());
    const QString sizeText = sizeEdit()->text();
    if (!sizeText.isEmpty() && dpi() > 0)
        retaddr::setTwipsOfFormat(change,
                                  retaddr::sizeToTwips(int(std::uint16_t(leadingNumber(sizeText))), dpi()));
    if (style_->currentIndex() >= 0)
        retaddr::setStyleOfFormat(change, style_->currentIndex());
    // Alignment values start at 101, so box entries 0, 1 and 2 become 101, 102 and 103;
    // OnTextSelectionChanged subtracts the same 101. Alignment belongs to the paragraph, so it is
    // set directly and takes effect even when keepCharacterFormat stops the rest.
    if (alignment_->currentIndex() >= 0)
        text_->setAlignment(retaddr::alignmentOfValue(101 + alignment_->currentIndex()));
    if (charSet_->currentIndex() >= 0) {
        bool found = false;
        const std::uint8_t set = charSetOfName(charSet_->currentText(), &found);
        if (found)
            change.setProperty(retaddr::kCharSetProperty, int(set));
    }
    if (keepCharacterFormat)
        return;
    // With toSelection the change goes to the selected characters, or to the next typed ones if
    // nothing is selected. Otherwise only the default format changes, which ShowReturnAddressText
    // hands on when it fills the field.
    if (toSelection) {
        text_->mergeCurrentCharFormat(change);
    } else {
        QTextCharFormat format = text_->defaultFormat();
        format.merge(change);
        text_->setDefaultFormat(format);
    }
}

int ReturnAddressFormat::FillCharsetList(bool fill) {
    charSet_->clear();
    if (!fill)
        return 0;
    for (const auto& script : familyList.scripts) {
        const QString name = QString::fromStdU16String(script.first);
        // The family can list a script more than once; the box shows each name once.
        if (charSet_->findText(name, Qt::MatchExactly) < 0)
            charSet_->addItem(name);
    }
    return 0;
}

// Makes sure a character set is selected if the list has any, then takes that set's faces from the
// family and fits fontInfo.logFont to them. An unknown name falls back to the slot of
// DEFAULT_CHARSET.
void ReturnAddressFormat::SelectCharsetFaces() {
    if (charSet_->currentIndex() < 0 && charSet_->count() > 0)
        charSet_->setCurrentIndex(0);
    bool found = false;
    std::uint8_t set = charSetOfName(charSet_->currentText(), &found);
    if (!found)
        set = gdi::DEFAULT_CHARSET;
    faceVariants = familyList.candidates[fontCharSetSlot(set)];
    Search_Default_LOGFONT(&fontInfo.logFont, faceVariants);
}

void ReturnAddressFormat::ShowFormatControls() {
    const int faceIndex = face_->findText(wide(fontInfo.logFont.lfFaceName, 32), Qt::MatchExactly);
    face_->setCurrentIndex(faceIndex >= 0 ? faceIndex : 0);
    const bool ok = FillCharsetList(faceIndex >= 0) == 0;
    if (ok) {
        const QString name = nameOfCharSet(fontInfo.logFont.lfCharSet);
        // A character set the family lacks leaves the box without a selection, and
        // SelectCharsetFaces then takes the first entry.
        charSet_->setCurrentIndex(name.isEmpty() ? -1 : charSet_->findText(name, Qt::MatchExactly));
    }
    SelectCharsetFaces();
    if (!ok)
        return;
    // The top four bits of the format hold the style and bits 12 to 15 the alignment. A value that
    // matches no table entry leaves the box as it was.
    for (int i = 0; i < 4; ++i)
        if (kStyleBits[i] == (fontInfo.format & 0xF0000000u))
            style_->setCurrentIndex(i);
    const QString size = QString::number(fontInfo.fontSize);
    // A size outside the list gives index -1, which empties the edit field, so the text has to be
    // set after the index.
    size_->setCurrentIndex(size_->findText(size, Qt::MatchExactly));
    sizeEdit()->setText(size);
    for (int i = 0; i < 3; ++i)
        if (kAlignmentBits[i] == (fontInfo.format & 0xF000u))
            alignment_->setCurrentIndex(i);
}

void ReturnAddressFormat::ClampSizeText() {
    QLineEdit* edit = sizeEdit();
    if (edit->text().isEmpty())
        return;
    const int typed = leadingNumber(edit->text());
    const int value = std::clamp(typed, kMinSize, kMaxSize);
    // Comparing the text as well as the number also catches leading zeros. The selection lets the
    // next digit replace the corrected value, but it remains only when the value is not in the
    // list, since placing the cursor below removes it.
    if (value != typed || QString::number(value) != edit->text()) {
        edit->setText(QString::number(value));
        edit->selectAll();
    }
    const int item = size_->findText(edit->text(), Qt::MatchExactly);
    if (item >= 0) {
        // Only a listed size reaches fontInfo while the user types; any other waits for
        // OnSizeFocusLost.
        fontInfo.fontSize = std::uint32_t(value);
        size_->setCurrentIndex(item);
        edit->setText(QString::number(value));
        edit->setCursorPosition(std::min(4, int(edit->text().size())));
    }
}

int ReturnAddressFormat::BuildFormatCode(std::uint32_t* code) const {
    std::uint32_t bits = 0;
    if (style_->currentIndex() >= 0) {
        LONG regularWeight = gdi::FW_NORMAL;
        // The variant whose full name equals its face name counts as the regular one, and bold
        // means heavier than that. With a regular weight of 400, a font of 700 is bold; if the
        // regular face itself weighs 700, it is not. Without such a variant FW_NORMAL is the
        // measure.
        for (const ENUMLOGFONTEXW& e : faceVariants) {
            if (fontNameView(e.elfFullName, 64) == fontNameView(e.elfLogFont.lfFaceName, 32)) {
                regularWeight = e.elfLogFont.lfWeight;
                break;
            }
        }
        const bool italic = fontInfo.logFont.lfItalic == 255;
        if (regularWeight < fontInfo.logFont.lfWeight)
            bits = italic ? kStyleBits[3] : kStyleBits[2];
        else
            bits = italic ? kStyleBits[1] : kStyleBits[0];
    }
    const int alignment = alignment_->currentIndex();
    if (alignment >= 0 && alignment < 3)
        bits |= kAlignmentBits[alignment];
    if (code)
        *code = bits;
    return 0;
}

// Stores the code in fontInfo and writes fontInfo to the target record, which may be the user's
// default. With a field mask its first word goes along as the set of changes; without one a null
// pointer is passed.
void ReturnAddressFormat::ApplyFormatToProperty(std::uint32_t code) {
    AddressProperty* record = target();
    if (!record)
        return;
    fontInfo.format = code;
    if (fieldMask) {
        const std::uint64_t changes = fieldMask[0];
        CWinAddressLabelObject::ApplyTextFormat(record, &changes, fontInfo);
    } else {
        CWinAddressLabelObject::ApplyTextFormat(record, nullptr, fontInfo);
    }
}

bool ReturnAddressFormat::enforceLineLimit() {
    if (text_->lineCount() <= CRARichEditCtrl::kMaxLines)
        return false;
    // Takes back the latest undo step. ShowReturnAddressText clears the undo history, so this
    // cannot go back beyond the loaded text. True tells the caller that the edit was withdrawn.
    text_->document()->undo();
    return true;
}

void ReturnAddressFormat::OnFaceSelected() {
    log(u"Modify Return-Address:Setting:Font Type:Click", u"Return-Address Property:Format:Font:Click");
    const QString face = face_->currentText();
    // This code stands when no face is chosen or no dpi is known. Otherwise 1 means the family
    // could not be loaded and -1 that it has no character sets. After the message the controls are
    // still applied.
    int result = 0x1000001;
    if (!face.isEmpty() && dpi() > 0) {
        result = fillFamily(face) ? 0 : 1;
        if (result == 0) {
            result = FillCharsetList(true);
            if (result == 0) {
                if (charSet_->count() > 0)
                    charSet_->setCurrentIndex(0);
                else
                    result = -1;
            }
        }
    }
    if (result != 0)
        editing::showErrorCodeMessage(std::uint32_t(result), owner_, editing::kMbIconInformation);
    ApplyFormatControls(true);
}

void ReturnAddressFormat::OnStyleSelected() {
    log(u"Modify Return-Address:Setting:Font Style:Click", u"Return-Address Property:Format:Style:Click");
    ApplyFormatControls(true);
}

void ReturnAddressFormat::OnSizeSelected() {
    log(u"Modify Return-Address:Setting:Font Size:Click", u"Return-Address Property:Format:Size:Click");
    if (size_->currentIndex() >= 0) {
        const QString item = size_->itemText(size_->currentIndex());
        for (int size : kSizes) {
            if (QString::number(size) == item) {
                fontInfo.fontSize = std::uint32_t(size);
                sizeEdit()->setText(item);
                break;
            }
        }
    }
    // With singleFieldHandlers only the property the user touched changes; otherwise the values of
    // all boxes are applied together.
    if (singleFieldHandlers)
        applySizeOnly();
    else
        ApplyFormatControls(true);
}

void ReturnAddressFormat::applySizeOnly() {
    const QString sizeText = sizeEdit()->text();
    if (sizeText.isEmpty() || dpi() <= 0)
        return;
    // The box's own edit selection survives the change of the text's format.
    QLineEdit* edit = sizeEdit();
    const int start = edit->selectionStart(), length = edit->selectionLength(),
              cursor = edit->cursorPosition();
    QTextCharFormat change;
    retaddr::setTwipsOfFormat(change,
                              retaddr::sizeToTwips(int(std::uint16_t(leadingNumber(sizeText))), dpi()));
    text_->mergeCurrentCharFormat(change);
    // selectionStart is -1 when nothing is selected, and then only the cursor position is put
    // back.
    if (start >= 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(cursor);
}

void ReturnAddressFormat::applyAlignmentOnly() {
    if (alignment_->currentIndex() >= 0)
        text_->setAlignment(retaddr::alignmentOfValue(101 + alignment_->currentIndex()));
}

void ReturnAddressFormat::OnSizeEdited() {
    ClampSizeText();
    if (singleFieldHandlers)
        applySizeOnly();
    else
        ApplyFormatControls(true);
}

// Final check of a typed size, bringing it into range and storing it even if the list lacks it. An
// empty field stores 1 but stays empty, so the size of the text does not change.
void ReturnAddressFormat::OnSizeFocusLost() {
    QLineEdit* edit = sizeEdit();
    if (edit->text().isEmpty()) {
        fontInfo.fontSize = 1;
    } else {
        const int value = std::clamp(leadingNumber(edit->text()), kMinSize, kMaxSize);
        edit->setText(QString::number(value));
        fontInfo.fontSize = std::uint32_t(value);
    }
    if (singleFieldHandlers)
        applySizeOnly();
    else
        ApplyFormatControls(true);
}

void ReturnAddressFormat::OnCharsetSelected() {
    log(u"Modify Return-Address:Setting:Character Set:Click",
        u"Return-Address Property:Format:Character Set:Click");
    ApplyFormatControls(true);
}

void ReturnAddressFormat::OnAlignmentSelected() {
    log(u"Modify Return-Address:Setting:Horizontal Alignment:Click",
        u"Return-Address Property:Horizontal Alignment:Click");
    if (singleFieldHandlers)
        applyAlignmentOnly();
    else
        ApplyFormatControls(true);
}

void ReturnAddressFormat::OnTextSelectionChanged() {
    const retaddr::RangeFormat range =
        retaddr::rangeFormat(*text_->document(), text_->selectionStart(), text_->selectionEnd());
    alignment_->setCurrentIndex(range.alignment ? *range.alignment - 101 : -1);
    int faceIndex = -1;
    if (range.face && !range.face->isEmpty())
        faceIndex = face_->findText(*range.face, Qt::MatchStartsWith);
    if (faceIndex >= 0) {
        face_->setCurrentIndex(faceIndex);
        // The family has to be loaded before the character set is shown, because nameOfCharSet
        // further down searches familyList.
        if (fillFamily(*range.face))
            FillCharsetList(true);
    } else {
        charSet_->clear();
        face_->setCurrentIndex(-1);
    }
    if (range.twips && dpi() > 0) {
        const QString size = QString::number(retaddr::twipsToSize(*range.twips, dpi()));
        size_->setCurrentIndex(size_->findText(size, Qt::MatchExactly));
        sizeEdit()->setText(size);
    } else {
        size_->setCurrentIndex(-1);
        sizeEdit()->clear();
    }
    // A property the range does not report empties its box, which also keeps ApplyFormatControls
    // from changing it.
    const QString setName = range.charSet ? nameOfCharSet(std::uint8_t(*range.charSet)) : QString();
    charSet_->setCurrentIndex(setName.isEmpty() ? -1 : charSet_->findText(setName, Qt::MatchStartsWith));
    style_->setCurrentIndex(range.style ? *range.style : -1);
}

bool ReturnAddressFormat::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sizeEdit() && event->type() == QEvent::FocusOut)
        OnSizeFocusLost();
    // The event is passed on, so the edit field still does its own focus handling.
    return QObject::eventFilter(watched, event);
}
