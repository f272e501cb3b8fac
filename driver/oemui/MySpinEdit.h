#pragma once
// Ties an up-down control to the edit beside it: range, text limit, and the position written into the edit
// as a number. A plain object of its page; it handles no events.

#include <QString>

class QLineEdit;
class UpDownCtrl;

class MySpinEdit {
public:
    MySpinEdit();
    ~MySpinEdit();

    int InitSpnClass(QLineEdit* edit, UpDownCtrl* spin);
    int ResetSpnClass();
    int SetLimitText(int limit);
    int SetNumberInputLimit(int lower, int upper);
    int SetSpinPos(int pos);
    int UpdateSpnEdt();
    int SetWindowTextString(const QString& text);

    QLineEdit* m_hEdt = nullptr;
    UpDownCtrl* m_hSpn = nullptr;
    int m_nLimitText = 16;
    int m_nPos = 0;
    int m_nLower = 0;
    int m_nUpper = 9;
    int m_nMode = 0;
    QString m_szText;
    QString m_szFormat;
    bool m_hOldImc = false;
    QLineEdit* m_hOldBuddy = nullptr;
};
