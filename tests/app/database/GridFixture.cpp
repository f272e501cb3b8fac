/*
 * Builds the current database in memory and shows a grid over it in a window that holds the
 * keyboard focus. A test makes the database first, because showing the grid takes the record count
 * from it, and calls the rebuild again after changing it. Fields are numbered from 1 where a test
 * names them, while stored values and show flags are indexed from 0.
 */
#include "GridFixture.h"

#include "Models/core/Database/KbxDatabaseManager.h"

#include <QApplication>
#include <QTest>

void GridFixture::TearDown() {
    // The window owns the grid as its child, so the grid is destroyed while the database still
    // exists.
    window_.reset();
    DatabaseManager::destroyInstance();
}

Database& GridFixture::makeDatabase(int count) {
    DatabaseManager::setInstance(std::make_unique<DatabaseManager>());
    DatabaseSet* set = DatabaseManager::GetInstance()->getDatabase();
    // The new database must be the set's first, as that is the one database() returns.
    set->databases.clear();
    Database db;
    db.records.resize(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        for (int n = 1; n <= 22; ++n) {
            std::u16string text = u"r";
            text += std::u16string(QString::number(r).toStdU16String());
            text += u"f";
            text += QString::number(n).toStdU16String();
            // Record 3, field 1 holds "r3f1" at values[0].
            db.records[static_cast<std::size_t>(r)].values[static_cast<std::size_t>(n - 1)] =
                OwnedWideString(text);
        }
    }
    db.numberRecords();
    set->databases.push_back(std::move(db));
    return database();
}

Database& GridFixture::makeDatabase(const std::vector<std::vector<const char16_t*>>& rows) {
    Database& db = makeDatabase(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t f = 0; f < 22; ++f) {
            // Short rows are padded with null, which also replaces the generated texts.
            const char16_t* text = f < rows[r].size() ? rows[r][f] : nullptr;
            db.records[r].values[f] = OwnedWideString(text);
        }
    }
    return db;
}

void GridFixture::hideFieldsTwoAndFive() {
    database().table.showFlags[1] = 0;
    database().table.showFlags[4] = 0;
}

Database& GridFixture::database() {
    return *DatabaseManager::GetInstance()->getDatabase()->firstDatabase();
}

CDatabaseGrid& GridFixture::showGrid(QSize size) {
    window_ = std::make_unique<QWidget>();
    window_->resize(size);
    grid_ = new CDatabaseGrid(DatabaseGridData(), window_.get());
    grid_->setGeometry(QRect(QPoint(0, 0), size));
    EXPECT_TRUE(grid_->CreateRowHeader());
    rebuild();
    window_->show();
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    grid_->setFocus();
    QApplication::processEvents();
    return *grid_;
}

void GridFixture::rebuild() {
    grid_->RebuildColumns();
    grid_->SetRecordCount(static_cast<int>(database().records.size()));
}

QPoint GridFixture::cellCenter(int row, int column) const {
    return grid_->cellRect(row, column).center();
}

std::u16string GridFixture::value(int row, int field) const {
    // Keeps an absent value distinct from an empty one.
    const char16_t* text = DatabaseGridData().value(row, field - 1);
    return text ? std::u16string(text) : std::u16string(u"<absent>");
}
