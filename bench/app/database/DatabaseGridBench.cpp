// The database grid over 100,000 records: from a database the manager holds to a painted grid, and on to
// its last row. The grid reads only the rows it draws, so neither depends on the number of records.

#include "CDatabaseGrid.h"
#include "CDatabasePane.h"
#include "CMiniGridRowHeader.h"
#include "ImportDialogHooks.h"

#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Database/KbxDatabaseManager.h"

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kRecords = 100000;

void fillDatabase() {
    DatabaseManager::setInstance(std::make_unique<DatabaseManager>());
    DatabaseSet* set = DatabaseManager::GetInstance()->getDatabase();
    Database db;
    db.records.resize(kRecords);
    for (int r = 0; r < kRecords; ++r) {
        for (int f = 0; f < 22; ++f) {
            const QString text = QStringLiteral("Record %1 field %2").arg(r + 1).arg(f + 1);
            db.records[static_cast<std::size_t>(r)].values[static_cast<std::size_t>(f)] = OwnedWideString(
                std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
        }
    }
    set->databases.push_back(std::move(db));
}

struct OpenGrid {
    QWidget window;
    CDatabaseGrid* grid;

    OpenGrid() : grid(new CDatabaseGrid(DatabaseGridData(), &window)) {
        window.resize(1000, 600);
        grid->setGeometry(0, 0, 1000, 600);
        grid->CreateRowHeader();
        grid->RebuildColumns();
        grid->SetRecordCount(DatabaseGridData().recordCount());
        window.show();
        paint();
    }
    void paint() {
        grid->viewport()->repaint();
        grid->rowHeader()->viewport()->repaint();
        QApplication::processEvents();
    }
};

void OpenGrid100k(benchmark::State& state) {
    for (auto _ : state) {
        OpenGrid open;
        benchmark::DoNotOptimize(open.grid);
    }
}
BENCHMARK(OpenGrid100k)->Unit(benchmark::kMillisecond);

void OpenGrid100kAndScrollToEnd(benchmark::State& state) {
    for (auto _ : state) {
        OpenGrid open;
        open.grid->scrollToBottom();
        open.paint();
        benchmark::DoNotOptimize(open.grid);
    }
}
BENCHMARK(OpenGrid100kAndScrollToEnd)->Unit(benchmark::kMillisecond);

void ScrollOnePage100k(benchmark::State& state) {
    OpenGrid open;
    int row = 0;
    for (auto _ : state) {
        row = (row + 25) % kRecords;
        open.grid->scrollTo(open.grid->model()->index(row, 1), QAbstractItemView::PositionAtTop);
        open.paint();
    }
}
BENCHMARK(ScrollOnePage100k)->Unit(benchmark::kMillisecond);

// The whole pane (tool row, grid, row header) from a rebuild over the held records to its painted last page.
void OpenPane100kAndScrollToEnd(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window;
        window.resize(1000, 600);
        auto* pane = new CDatabasePane(&window);
        pane->setGeometry(0, 0, 1000, 600);
        pane->RebuildGrid();
        window.show();
        pane->grid()->scrollToBottom();
        pane->grid()->viewport()->repaint();
        pane->grid()->rowHeader()->viewport()->repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(pane);
    }
}
BENCHMARK(OpenPane100kAndScrollToEnd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    fillDatabase();
    // No language library here: a missing text's box answers at once.
    dbimport::setMessageHook([](QWidget*, const QString&, std::uint32_t) { return 1; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DatabaseManager::destroyInstance();
    return 0;
}
