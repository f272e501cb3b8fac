#pragma once
// The fixed table of the customer display's commands, keyed by display function id (0..55): the command
// bytes, where each caller value goes and how it is tested, whether the command is collected into the screen
// being built or sent at once, how the display's answer is awaited and translated, and the queries that
// verify a registration or deletion.

#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>

inline constexpr int kDispFunctionCount = 56;
inline constexpr int kDispMaxCommandBytes = 67;
inline constexpr int kDispMaxParams = 7;

// Descriptor types.
enum DispParamType : int {
    kParamByte = 0,
    kParamWord = 1,
    kParamHighNibble = 4,
    kParamLowNibble = 5,
    kParamColour = 6,
    kParamDigitFlag = 8,
    kParamTimeout = 9,
    kParamSignFlag = 10,
    kParamText = 11,
    kParamAsciiText = 12,
    kParamFile = 13,
    kParamData = 14,
    kParamAnswer = 15,
    kParamRaw = 16,
    kParamEnd = 17,
};

struct DispParam {
    int type = kParamEnd;
    int offset = -1;
    int judge = 0;
    int min = 0;
    int max = 0;
};

struct DispFollowUp {
    int contType = 0; // 0 stop, 1 always, 2 after a failed step, 3 after an answer beginning with 0
    int functionId = -1;
    int valueIndex = -1;
    int checkType = 0;
};

struct DispCommandRow {
    int id = -1;
    int collected = 0;
    BYTE commandLength = 0;
    std::array<BYTE, kDispMaxCommandBytes> command{};
    std::array<DispParam, kDispMaxParams> params{};
    int respInfoType = 0;
    int respTrnsType = 0;
    std::array<DispFollowUp, 3> followUps{};
    DWORD failCode = 87;
    int clear = 0;
};

// The table's rows in order, ended by a row of id -1.
const DispCommandRow* DisplayCommandRows();

// index[id] = the row's position in the table, -1 for an id without a row.
std::array<int, kDispFunctionCount> BuildDisplayCommandIndex();

// Function ids the library uses by name.
namespace dispfn {
inline constexpr int kTextObject = 0, kText = 1, kTextBytes = 2, kTextCodePage = 3, kTextCharSet = 4;
inline constexpr int kRegisterTemplate = 19, kRegisterSlide = 20, kRegisterImage = 21;
inline constexpr int kRegisterUserChars = 22, kRegisterOptionFont = 23;
inline constexpr int kDeleteTemplate = 24, kDeleteSlide = 25, kDeleteImage = 26;
inline constexpr int kDeleteUserChars = 27, kDeleteOptionFont = 28, kRunMacro = 29;
inline constexpr int kTemplateLabel = 30, kSlideLabel = 31, kImageLabel = 32, kMemoryQuery = 33;
inline constexpr int kExecutionWait = 34, kLongExecutionWait = 35, kMacroContent = 36;
inline constexpr int kTemplateList = 37, kSlideList = 38, kImageList = 39;
inline constexpr int kUserCharQuery = 40, kOptionFontQuery = 41, kStatusQuery = 43;
inline constexpr int kScreenOnOff = 44, kStandby = 45, kInitialiseMemory = 46, kDefragment = 47;
inline constexpr int kInvalid = 49, kTimedDisplay = 50, kTemplateSelect = 51, kSlideSelect = 52;
inline constexpr int kDisplayUpdate = 53, kMacroWrite = 54;
} // namespace dispfn
