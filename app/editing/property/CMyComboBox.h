#pragma once
// CMyComboBox: a combo box whose edit part is a filtered CMyEdit. A box without an edit part (a plain list)
// is the same class with attachEdit never called.

#include "app/editing/property/CMyEdit.h"

#include <QComboBox>

class CMyComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CMyComboBox(QWidget* parent = nullptr);

    // Makes the box editable with a CMyEdit (object name "1001", the edit child's id) as its edit part.
    CMyEdit* attachEdit();
    // Null until attachEdit.
    CMyEdit* edit() const { return edit_; }

private:
    CMyEdit* edit_ = nullptr;
};
