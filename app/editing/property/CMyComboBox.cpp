#include "app/editing/property/CMyComboBox.h"

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent) {}

CMyEdit* CMyComboBox::attachEdit() {
    if (edit_)
        return edit_;
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    edit_ = new CMyEdit(this);
    edit_->setObjectName(QStringLiteral("1001"));
    setLineEdit(edit_);
    // Typed values stay typed: the completer would turn "1" into a listed "10".
    setCompleter(nullptr);
    return edit_;
}
