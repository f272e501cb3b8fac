#define KBX_LOG_SOURCE ".\\utility\\printer\\MyRegistedFontList.cpp"
#include "MyRegistedFontList.h"

#include "UtlLog.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

int Get_ItemLines(const RegistedFontItem* item) {
    if (!item)
        return 0;
    int lines = 0;
    for (const RegistedFontSubItem& s : item->subItems)
        lines += std::min<int>(static_cast<int>(s.texts.size()), 2);
    return lines;
}

CMyRegistedFontList::CMyRegistedFontList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("1130"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("10001"));
    tree_->setRootIsDecorated(false);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setColumnCount(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    QObject::connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (onSelectionChanged)
            onSelectionChanged();
    });
    setFocusProxy(tree_);
}

bool CMyRegistedFontList::Create(QWidget* owner, const QRect& rect) {
    UTL_LOG_IN();
    if (owner)
        setParent(owner);
    setGeometry(rect);
    show();
    return true;
}

int CMyRegistedFontList::Insert_Column(int index, const std::u16string& text, int width) {
    UTL_LOG_IN();
    QStringList headers;
    for (int i = 0; i < tree_->columnCount(); ++i)
        headers << tree_->headerItem()->text(i);
    headers.insert(std::clamp(index, 0, static_cast<int>(headers.size())), QString::fromStdU16String(text));
    tree_->setColumnCount(static_cast<int>(headers.size()));
    tree_->setHeaderLabels(headers);
    tree_->setColumnWidth(index, width);
    if (width == 0)
        tree_->setColumnHidden(index, true);
    return 0;
}

int CMyRegistedFontList::Get_TextWidth(const std::u16string& text) const {
    return QFontMetrics(font()).horizontalAdvance(QString::fromStdU16String(text)) + 35;
}

int CMyRegistedFontList::Add_Item(RegistedFontItem item) {
    UTL_LOG_IN();
    item.index = static_cast<std::int32_t>(items_.size());
    auto* row = new QTreeWidgetItem(tree_);
    row->setText(0, item.number < 0 ? QStringLiteral("-") : QString::number(item.number));
    QStringList labels, texts;
    for (const RegistedFontSubItem& s : item.subItems) {
        labels << QString::fromStdU16String(s.label);
        QStringList own;
        for (const auto& t : s.texts)
            own << QString::fromStdU16String(t);
        texts << own.join(QStringLiteral(", "));
    }
    row->setText(1, labels.join(QStringLiteral("\n")));
    row->setText(2, texts.join(QStringLiteral("\n")));
    items_.push_back(std::move(item));
    return 0;
}

int CMyRegistedFontList::Delete_AllItems() {
    UTL_LOG_IN();
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    items_.clear();
    return 0;
}

int CMyRegistedFontList::Select_FirstItem() {
    UTL_LOG_IN();
    if (!items_.empty())
        selectRows({0});
    return 0;
}

void CMyRegistedFontList::selectRows(const std::vector<int>& rows) {
    tree_->clearSelection();
    for (int r : rows)
        if (QTreeWidgetItem* item = tree_->topLevelItem(r)) {
            item->setSelected(true);
            tree_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        }
}

int CMyRegistedFontList::Get_ItemNumber(int row, int& number) const {
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return -1;
    number = items_[static_cast<std::size_t>(row)].number;
    return 0;
}

int CMyRegistedFontList::Get_SelectItems(std::vector<int>& rows) const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->isSelected())
            rows.push_back(i);
    std::sort(rows.begin(), rows.end());
    return 0;
}

int CMyRegistedFontList::Get_ItemString(int row, int column, std::vector<std::u16string>& texts) const {
    if (column < 0 || column > 2) {
        UTL_ASSERT(0);
        return 107;
    }
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return 0;
    const RegistedFontItem& item = items_[static_cast<std::size_t>(row)];
    if (column == 0) {
        const std::string n = std::to_string(item.number);
        texts.emplace_back(n.begin(), n.end());
    }
    for (const RegistedFontSubItem& s : item.subItems) {
        if (column == 1)
            texts.push_back(s.label);
        if (column == 2)
            texts.insert(texts.end(), s.texts.begin(), s.texts.end());
    }
    return 0;
}
