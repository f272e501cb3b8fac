#pragma once
// A database grid in a window over an in-memory current database.

#include "CDBGridRowHeader.h"
#include "CDatabaseGrid.h"

#include "Models/core/Database/KbxDatabase.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class GridFixture : public ::testing::Test {
protected:
    void TearDown() override;

    // A current database of count records; record r holds "r<r>f<n>" in field n, unless rows gives values
    // (row r, field 1 onwards; nullptr leaves a value absent).
    Database& makeDatabase(int count);
    Database& makeDatabase(const std::vector<std::vector<const char16_t*>>& rows);
    Database& database();
    void hideFieldsTwoAndFive();
    // The grid in a shown, active window, built as the pane builds it.
    CDatabaseGrid& showGrid(QSize size = QSize(700, 400));
    // Rebuilds the columns and counts after the fixture changed the database.
    void rebuild();

    QPoint cellCenter(int row, int column) const;
    std::u16string value(int row, int field) const;

    std::unique_ptr<QWidget> window_;
    CDatabaseGrid* grid_ = nullptr;
};
