#include "app/editing/property/CMyComboBox.h"

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent) {}

CMyEdit* CMyComboBox::attachEdit() {
    if (edit_)
        return edit_;
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typed values stay typed: the completer would turn "13" into a listed "14" or "16".
    setCompleter(nullptr);
    edit_ = new CMyEdit(this);
    edit_->setObjectName(QStringLiteral("1001"));
    setLineEdit(edit_);
    return edit_;
}
