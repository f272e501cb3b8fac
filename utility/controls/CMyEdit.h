#pragma once
// The single-line edit of the settings pages and the list's cell editor: it lets through only the
// characters of its input kind (typed or pasted), reads its text back as a checked integer, tells its
// parent of editing events through WM_MYEDIT_CHECK and turns Tab, Enter and Escape into navigation, commit
// and cancel. The utility's pages reflect the edit's own notifications back to it (focus loss, text change);
// the UI plug-in's pages do not, and its build also traces and warns: the build is a constructor parameter.

#include "ControlSupport.h"

#include <QLineEdit>

class CMyEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr unsigned kMessage = 1624; // WM_MYEDIT_CHECK
    enum Code : unsigned { kKillFocus = 1, kChar = 2, kEnter = 4, kChange = 16 };

    explicit CMyEdit(QWidget* parent = nullptr, ControlBuild build = ControlBuild::Utility);
    ~CMyEdit() override;

    void Set_EditAttribute(int kind);
    // The plug-in's build always formats unsigned.
    void SetWindowInt(int value, BOOL isSigned = TRUE);
    BOOL Get_Value(int& value);
    // The plug-in's form: the trimmed text, or "" and FALSE when it is not a number of the kind.
    BOOL Get_Value(QString& text);
    // Sends WM_MYEDIT_CHECK with the code; 0 while a notification of this control is being sent, else 1.
    int Notify_Parent(unsigned code);
    // Posts WM_MYEDIT_CHECK with code 2.
    int PostNotify_Parent();
    BOOL Check_Val(const QString& text, QString& kept) const;
    BOOL Check_Val(const char16_t* text, QString& kept) const;
    // Sets the text when it differs (the plug-in's own form of the utility's helper).
    void SetWindowTextW(const QString& text);

    void OnPaste();
    void OnEnChange();

    ControlBuild Build() const { return m_build; }
    // The process-wide decimal separator the constructors read (only its first character counts).
    static QChar DecimalSeparator();

    int m_nEditAttribute = 0;
    BOOL m_bDecimal = FALSE;
    BOOL m_bMinus = FALSE;
    BOOL m_bNumber = FALSE;
    BOOL m_bNotifying = FALSE;
    BYTE m_bEnterNotify = 1;
    BOOL m_bSingleByte = FALSE;
    BOOL m_bAnyByte = FALSE;
    BOOL m_bHex = FALSE;

signals:
    // wParam = (code << 16) | control id.
    void WM_MYEDIT_CHECK(unsigned wParam, CMyEdit* edit);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool keepsChar(char16_t c) const;
    unsigned wParam(unsigned code) const;

    ControlBuild m_build;
    // The focus came with the click being delivered (the application gives it before the press).
    bool m_focusByClick = false;
};

// TRUE when the text is not an acceptable number of the kind; the text is trimmed in place.
BOOL Is_ValueInEdit_Invalid(QString& text, int kind, ControlBuild build = ControlBuild::Utility);
