#pragma once
// The merge benchmarks' records: an order number, a customer, a street, a parcel code and a tracking address
// in the current database, as an import leaves them.

#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"

#include <iterator>
#include <string>
#include <utility>

namespace bench {

inline void loadRecords(int count) {
    DatabaseManager::destroyInstance();
    Database db;
    db.table.fieldIds.resize(kDatabaseFieldCount);
    for (int i = 0; i < int(kDatabaseFieldCount); ++i)
        db.table.fieldIds[std::size_t(i)].assign(fieldNameOfNumber(i + 1).c_str());
    db.records.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(100000 + i);
        const std::string values[] = {"Order " + n, "Customer number " + std::to_string(i * 7),
                                      std::to_string(i % 9000 + 1) + " Industrial Avenue, Springfield",
                                      "VQ-" + n, "https://example.org/track/" + n};
        auto& record = db.records[std::size_t(i)];
        for (std::size_t v = 0; v < std::size(values); ++v)
            record.values[v].assign(std::u16string(values[v].begin(), values[v].end()).c_str());
        record.printMark = 1;
    }
    DatabaseManager::GetInstance()->getDatabase()->databases.push_back(std::move(db));
}

} // namespace bench
