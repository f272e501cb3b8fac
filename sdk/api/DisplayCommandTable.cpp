#include "DisplayCommandTable.h"

#include <initializer_list>
#include <vector>

namespace {

using P = DispParam;
using F = DispFollowUp;

DispCommandRow row(int id, int collected, std::initializer_list<BYTE> bytes, std::initializer_list<P> params,
                   int info = 0, int trns = 0, std::initializer_list<F> followUps = {}, DWORD fail = 87,
                   int clear = 0) {
    DispCommandRow r;
    r.id = id;
    r.collected = collected;
    r.commandLength = BYTE(bytes.size());
    int i = 0;
    for (BYTE b : bytes)
        r.command[std::size_t(i++)] = b;
    i = 0;
    for (const P& p : params)
        r.params[std::size_t(i++)] = p;
    r.respInfoType = info;
    r.respTrnsType = trns;
    i = 0;
    for (const F& f : followUps)
        r.followUps[std::size_t(i++)] = f;
    r.failCode = fail;
    r.clear = clear;
    return r;
}

constexpr P answer{kParamAnswer, -1, 0, 0, 0};
constexpr P label{kParamAsciiText, -1, 1, 0, 32};
constexpr P area{kParamByte, 3, 1, 1, 1};
P id(int lastId) {
    return {kParamByte, 3, 1, 0, lastId};
}
P byte3(int max) {
    return {kParamByte, 3, 1, 0, max};
}

std::vector<DispCommandRow> makeRows() {
    return {
        row(0, 1, {0x54, 0x49, 0x53, 0x00}, {byte3(63)}),
        row(1, 1, {0x54, 0x58, 0x57}, {{kParamText, -1, 1, 1, 1020}}),
        row(2, 1, {0x54, 0x58, 0x57}, {{kParamData, -1, 1, 1, 1020}}),
        row(3, 1, {0x54, 0x43, 0x50, 0x00}, {byte3(255)}),
        row(4, 1, {0x54, 0x49, 0x4E, 0x00}, {byte3(255)}),
        row(5, 1, {0x54, 0x41, 0x4C, 0x00, 0x00}, {{kParamWord, 3, 1, 0, 2}}),
        row(6, 1, {0x54, 0x4C, 0x4D, 0x00, 0x00}, {{kParamWord, 3, 1, 0, 479}}),
        row(7, 1, {0x54, 0x42, 0x44, 0x00}, {byte3(1)}),
        row(8, 1, {0x54, 0x55, 0x4C, 0x00}, {byte3(1)}),
        row(9, 1, {0x54, 0x53, 0x5A, 0x00}, {{kParamHighNibble, 3, 1, 1, 4}, {kParamLowNibble, 3, 1, 1, 4}}),
        row(10, 1, {0x54, 0x43, 0x46, 0x00}, {byte3(1)}),
        row(11, 1, {0x54, 0x44, 0x46, 0x00}, {byte3(1)}),
        row(12, 1, {0x54, 0x53, 0x50, 0x00}, {byte3(255)}),
        row(13, 1, {0x54, 0x43, 0x4C, 0x00, 0x00}, {{kParamColour, 3, 1, 0, 16777215}}),
        row(14, 1, {0x54, 0x4C, 0x53, 0x00}, {byte3(255)}),
        row(15, 1, {0x42, 0x43, 0x57, 0x00, 0x00}, {byte3(7), {kParamData, -1, 8, 1, 150}}),
        row(16, 1, {0x51, 0x52, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00},
            {byte3(7),
             {kParamByte, 4, 9, 0, 0},
             {kParamByte, 5, 10, 0, 0},
             {kParamByte, 6, 11, 0, 0},
             {kParamDigitFlag, 7, 0, 0, 0},
             {kParamData, -1, 1, 1, 3909}}),
        row(17, 1, {0x49, 0x4D, 0x52, 0x00, 0x00}, {byte3(63), {kParamByte, 4, 1, 0, 63}}),
        row(19, 0, {0x54, 0x50, 0x57, 0x00}, {id(127), label, {kParamFile, -1, 3, 1, 8192}}, 0, 0,
            {{1, 30, 0, 1}, {3, 37, 0, 3}, {2, 43, -1, 2}}, 1627, 1),
        row(20, 0, {0x53, 0x4C, 0x57, 0x00}, {id(91), label, {kParamFile, -1, 5, 1, 786432}}, 0, 0,
            {{1, 31, 0, 1}, {3, 38, 0, 3}, {2, 43, -1, 2}}, 1627, 1),
        row(21, 0, {0x49, 0x4D, 0x57, 0x00}, {id(63), label, {kParamFile, -1, 5, 1, 786432}}, 0, 0,
            {{1, 32, 0, 1}, {3, 39, 0, 3}, {2, 43, -1, 2}}, 1627, 1),
        row(22, 0, {0x45, 0x46, 0x57, 0x00}, {{kParamFile, -1, 6, 9776, 9776}}, 0, 0,
            {{1, 40, -1, 5}, {2, 43, -1, 2}}, 1627, 1),
        row(23, 0, {0x4F, 0x46, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00},
            {{kParamByte, 4, 1, 32, 255},
             {kParamByte, 5, 4, 32, 255},
             {kParamByte, 7, 1, 1, 255},
             {kParamByte, 6, 1, 1, 255},
             {kParamFile, -1, 7, 0, 0}},
            0, 0, {{1, 41, -1, 5}, {2, 43, -1, 2}}, 1627, 1),
        row(24, 0, {0x54, 0x50, 0x43, 0x00}, {id(127)}, 0, 0, {{1, 37, 0, 4}, {2, 43, -1, 2}}, 1627, 1),
        row(25, 0, {0x53, 0x4C, 0x43, 0x00}, {id(91)}, 0, 0, {{1, 38, 0, 4}, {2, 43, -1, 2}}, 1627, 1),
        row(26, 0, {0x49, 0x4D, 0x43, 0x00}, {id(63)}, 0, 0, {{1, 39, 0, 4}, {2, 43, -1, 2}}, 1627, 1),
        row(27, 0, {0x45, 0x46, 0x43, 0x00}, {}, 0, 0, {{1, 40, -1, 6}, {2, 43, -1, 2}}, 87, 1),
        row(28, 0, {0x4F, 0x46, 0x43, 0x00}, {}, 0, 0, {{1, 41, -1, 6}, {2, 43, -1, 2}}, 87, 1),
        row(29, 0, {0x4D, 0x43, 0x52, 0x00, 0x00}, {id(127), {kParamByte, 4, 1, 0, 255}}),
        row(30, 0, {0x54, 0x50, 0x4E, 0x00}, {id(127), answer}, 2, 4, {{3, 37, 0, 3}, {2, 43, -1, 2}}, 2),
        row(31, 0, {0x53, 0x4C, 0x4E, 0x00}, {id(91), answer}, 2, 4, {{3, 38, 0, 3}, {2, 43, -1, 2}}, 2),
        row(32, 0, {0x49, 0x4D, 0x4E, 0x00}, {id(63), answer}, 2, 4, {{3, 39, 0, 3}, {2, 43, -1, 2}}, 2),
        row(33, 0, {0x55, 0x41, 0x54, 0x00}, {area, answer}, 4, 0),
        row(34, 0, {0x45, 0x58, 0x54, 0x00}, {byte3(255), {kParamTimeout, -1, 2, 3000, 90000}}, 5, 0),
        row(35, 0, {0x45, 0x58, 0x54, 0x00}, {byte3(255), {kParamTimeout, -1, 2, 3000, 300000}}, 6, 0),
        row(36, 0, {0x4D, 0x43, 0x54, 0x00}, {id(127), answer}, 7, 3),
        row(37, 0, {0x54, 0x50, 0x54}, {{kParamAnswer, -1, 12, 128, 0}}, 7, 2),
        row(38, 0, {0x53, 0x4C, 0x54}, {{kParamAnswer, -1, 12, 92, 0}}, 7, 2),
        row(39, 0, {0x49, 0x4D, 0x54}, {{kParamAnswer, -1, 12, 64, 0}}, 7, 2),
        row(40, 0, {0x45, 0x46, 0x54}, {answer}, 3, 0),
        row(41, 0, {0x4F, 0x46, 0x54}, {answer}, 3, 0),
        row(43, 0, {0x49, 0x44, 0x54, 0x01}, {}, 3, 0),
        row(44, 0, {0x44, 0x50, 0x00}, {{kParamSignFlag, 2, 0, 0, 0}}),
        row(45, 0, {0x44, 0x50, 0x53}, {}),
        row(46, 0, {0x55, 0x41, 0x43, 0x00}, {area}, 0, 0, {{1, 35, 0, 7}}, 1627, 1),
        row(47, 0, {0x55, 0x41, 0x44, 0x00}, {area}, 0, 0, {{1, 35, 0, 7}}, 1627, 1),
        row(49, 0, {}, {{kParamRaw, -1, 0, 0, 0}}),
        row(50, 0, {0x44, 0x50, 0x54}, {{kParamRaw, -1, 0, 0, 0}}),
        row(51, 0, {0x54, 0x50, 0x52, 0x00}, {{kParamRaw, 3, 0, 0, 0}}),
        row(52, 0, {0x53, 0x4C, 0x52, 0x00}, {{kParamRaw, 3, 0, 0, 0}}),
        row(53, 0, {0x44, 0x50, 0x55, 0x00}, {{kParamRaw, 3, 0, 0, 0}}),
        row(54, 0, {0x4D, 0x43, 0x57, 0x00}, {{kParamRaw, 3, 0, 0, 0}}),
        DispCommandRow{},
    };
}

} // namespace

const DispCommandRow* DisplayCommandRows() {
    static const std::vector<DispCommandRow> rows = makeRows();
    return rows.data();
}

std::array<int, kDispFunctionCount> BuildDisplayCommandIndex() {
    std::array<int, kDispFunctionCount> index;
    index.fill(-1);
    const DispCommandRow* rows = DisplayCommandRows();
    for (int i = 0; i < kDispFunctionCount && rows[i].id != -1; ++i)
        if (rows[i].id >= 0 && rows[i].id < kDispFunctionCount)
            index[std::size_t(rows[i].id)] = i;
    return index;
}
