#pragma once
// Sessions of the display and label-file tests: the served model with every feature flag and the label-file
// feature, or without them, and a table in place of the SDK library that keeps what was written and answers
// replies from a script.

#include "ApiModels.h"
#include "SdkEntryPoints.h"
#include "Session.h"

#include "CommLib/ModelDefinition.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <vector>

namespace apitest {

using Bytes = std::vector<unsigned char>;

struct ScriptedAnswer {
    DWORD result = 0;
    Bytes bytes;
};

// What the fake SDK library received and will answer (one test at a time).
struct FakeSdk {
    std::mutex lock;
    Bytes wire;                // every byte written, in order
    std::vector<Bytes> writes; // each write or exchange as sent
    std::deque<ScriptedAnswer> answers;
    std::vector<CmdRespSelector> selectors;
    DWORD writeResult = 0;
};
FakeSdk& fake();

// The served model's records with the flags of a test.
struct SyntheticModel {
    SyntheticModel(bool everyFeature);
    OptionRecord option;
    PaperRecord paper;
    ModelDefinition definition;
};

class ApiSessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens handle with a model (full or without the features), or open type 1 without model.
    void open(DWORD handle, std::int32_t openType, const ModelDefinition* model);
    SyntheticModel full{true};
    SyntheticModel bare{false};
    SdkEntryPoints table;
};

std::string hex(const Bytes& b);
Bytes frame(const Bytes& payload);

} // namespace apitest
