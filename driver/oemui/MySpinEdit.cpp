// Joins a line edit to an up-down control and keeps the state needed to separate them again.
// InitSpnClass comes first and stores what it replaces; ResetSpnClass puts that back and returns
// the object to its defaults. In between, a position passes from SetSpinPos through UpdateSpnEdt
// to SetWindowTextString, and shows as a number only after SetLimitText has set a format.
#define KBX_LOG_SOURCE ".\\MySpinEdit.cpp"
#include "MySpinEdit.h"

#include "DocPageHelpers.h"
#include "UpDownCtrl.h"

#include <QLineEdit>

namespace {
// Both texts hold at most 15 characters.
constexpr int kTextCapacity = 15;
} // namespace

MySpinEdit::MySpinEdit() {
    KBX_UILOG_IN();
}

MySpinEdit::~MySpinEdit() {
    KBX_UILOG_IN();
}

int MySpinEdit::InitSpnClass(QLineEdit* edit, UpDownCtrl* spin) {
    KBX_UILOG_IN();
    m_hEdt = edit;
    m_hSpn = spin;
    if (!spin)
        return kUiSpinFailure;
    // The earlier buddy is kept so that ResetSpnClass can hand it back.
    m_hOldBuddy = spin->SetBuddy(edit);
    // Only direct character input reaches a number field.
    if (edit) {
        m_hOldImc = edit->testAttribute(Qt::WA_InputMethodEnabled);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    if (spin->SetBase(10) == 0) {
        KBX_UILOG(LOG_ERROR, u"Invalid argument.[nBase:%d]", 10);
        return kUiSpinFailure;
    }
    return kUiOk;
}

int MySpinEdit::ResetSpnClass() {
    KBX_UILOG_IN();
    int result = kUiOk;
    if (m_hEdt)
        m_hEdt->setAttribute(Qt::WA_InputMethodEnabled, m_hOldImc);
    m_hOldImc = false;
    if (m_hSpn) {
        QLineEdit* replaced = m_hSpn->SetBuddy(m_hOldBuddy);
        // The control should still have had our edit as its buddy. If it had another, the old
        // buddy is restored all the same, but the call reports a failure.
        if (replaced != m_hEdt) {
            KBX_UILOG(LOG_ERROR, u"Invalid argument.[m_hOldBuddy:0x%08x != m_hEdt:0x%08x]",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_hOldBuddy)),
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_hEdt)));
            result = kUiSpinFailure;
        }
    }
    *this = MySpinEdit();
    return result;
}

int MySpinEdit::SetLimitText(int limit) {
    KBX_UILOG_IN();
    if (!m_hEdt) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.");
        return kUiSpinFailure;
    }
    m_nLimitText = limit;
    m_hEdt->setMaxLength(limit);
    // UpdateSpnEdt tests only whether this is empty; the number format it uses is fixed there.
    m_szFormat = QStringLiteral("%d");
    return kUiOk;
}

int MySpinEdit::SetNumberInputLimit(int lower, int upper) {
    KBX_UILOG_IN();
    m_nLower = lower;
    m_nUpper = upper;
    if (m_hSpn)
        m_hSpn->SetRange32(lower, upper);
    m_nMode = 0;
    return 1;
}

int MySpinEdit::SetSpinPos(int pos) {
    KBX_UILOG_IN();
    if (m_hSpn)
        m_hSpn->SetPos32(pos);
    m_nPos = pos;
    return UpdateSpnEdt();
}

int MySpinEdit::UpdateSpnEdt() {
    KBX_UILOG_IN();
    // Without SetLimitText there is no format, and the position shows as an empty text.
    const QString text = m_szFormat.isEmpty() ? QString() : QString::asprintf("%d", m_nPos);
    // An int needs at most 11 characters, as in -2147483648, so a position fits.
    if (text.size() > kTextCapacity) {
        KBX_UILOG(LOG_ERROR, u"Failed to sets the text.[mode:%d, str:%s, win:%lu]", m_nMode, u"%d", 0UL);
        return kUiSpinFailure;
    }
    return SetWindowTextString(text);
}

int MySpinEdit::SetWindowTextString(const QString& text) {
    KBX_UILOG_IN();
    if (!m_hEdt) {
        KBX_UILOG(LOG_ERROR, u"Failed to sets the text.[win:%lu]", 1400UL);
        return kUiSpinFailure;
    }
    m_hEdt->setText(text);
    if (text.size() > kTextCapacity) {
        KBX_UILOG(LOG_ERROR, u"Failed to copy character string.[win:%d]", 122);
        return kUiSpinFailure;
    }
    // Reached only for texts of up to 15 characters; a longer one leaves the previous m_szText in
    // place.
    m_szText = text;
    return kUiOk;
}
