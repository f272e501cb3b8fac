#pragma once
// The main of the label benchmarks: an offscreen application, the settings and label managers started under
// a private root (they write their files there), the drawing objects registered.

#include "TempRoot.h"

#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/render/DrawingObjectCreators.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench {

inline int runLabelBenchmarks(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    kbxtest::TempRoot root;
    RegisterDrawingObjectCreators();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LabelManager::DestroyInstance();
    AppSettingManager::DestroyInstance();
    DatabaseManager::destroyInstance();
    return 0;
}

} // namespace bench
