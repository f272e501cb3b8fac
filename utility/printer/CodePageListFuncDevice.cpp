// Talks to the printer about code pages: checks free memory, sends, deletes and reads back what is
// registered. Check_UserMemory and Check_SendCodePage only query the printer and the user, while
// Send_CodePageData_To_Device does the writing and then asks the printer whether the page has
// arrived. Questions about registered fonts go through readResponse, with Check_RegistCodePage
// turning the answers into a yes or no. Indexes for sending refer to list, those for deletion to
// deviceList, which is a snapshot taken by Get_CodePage_From_Device. Without a device interface
// some methods return 0 and others an error code, so 0 alone does not prove that the printer was
// reached.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CodePageListFunc.cpp"
#include "CodePageListFunc.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "UtlLog.h"

#include "CommLib/ErrorCodes.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr std::uint8_t kDownloadMode[2] = {0x12, 0x12};
constexpr std::uint8_t kDownloadReset[1] = {0x40};

// The 64-byte name field of the rewrite command: the name in the ANSI page, cut and filled with spaces.
std::vector<std::uint8_t> nameField(const std::u16string& name) {
    // A name that cannot be converted ends up as 64 spaces. "No Name" takes 7 bytes and is
    // followed by 57 spaces.
    std::string ansi = platform::fromUtf16(platform::CP_ACP, name).value_or(std::string());
    ansi.resize(std::min<std::size_t>(ansi.size(), 64));
    std::vector<std::uint8_t> field(ansi.begin(), ansi.end());
    field.resize(64, 0x20);
    return field;
}

} // namespace

// A result of 0 means sending may go on, with defragment set to 1 when the user has agreed to a
// defragmentation first. 131 means that even this would not free enough, and 10 that the user
// declined.
int CCodePageListFunc::Check_UserMemory(int& defragment, int index) {
    UTL_LOG_IN();
    defragment = 0;
    if (index < 0 || index >= static_cast<int>(list.size()) || !app || !app->devInterface)
        return 0;
    std::int32_t before = 0, after = 0;
    if (const int r = app->devInterface->Get_RemainUserMem(before)) {
        UTL_LOG(LOG_ERROR,
                u"[%s] Failed to get remaining memory capacity at before defrag.[err:%d, flag:%d, index:%d]",
                LogPrefix(), r, defragment, index);
        return r;
    }
    if (const int r = app->devInterface->Get_RemainUserMem_Def(after)) {
        UTL_LOG(LOG_ERROR,
                u"[%s] Failed to get remaining memory capacity at after defrag.[err:%d, flag:%d, index:%d]",
                LogPrefix(), r, defragment, index);
        return r;
    }
    const CodePageEntry& e = list[static_cast<std::size_t>(index)];
    // The size is that of the font data plus a fixed extra for each type: a standard 24x12 page
    // needs 10752 + 74 = 10826 bytes, an international 16x8 one 196 + 11 = 207.
    const std::int32_t needed =
        Convert_Cmd_FontData(nullptr, 0, index, e.form, e.type) + (e.type == 0 ? 74 : 11);
    if (needed <= before)
        return 0;
    // For 10826 needed bytes with 8000 free now, 9000 after defragmentation ends in 131, while
    // 20000 leads to the question.
    if (needed > after) {
        UTL_LOG(
            LOG_ERROR,
            u"[%s] The remaining memory capacity is insufficient.[index:%d, size:%d <= remaining memory:%lu]",
            LogPrefix(), index, needed, after);
        return 131;
    }
    const int answer = MyMessageBox(owner, 1006, kMbYesNo | kMbIconExclamation);
    UTL_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", LogPrefix(), 1006u);
    if (answer == kIdYes) {
        defragment = 1;
        return 0;
    }
    UTL_LOG(LOG_WARNING, u"[%s] Canceled by user.", LogPrefix());
    return 10;
}

// Gives 0 when the page may be sent, 31 when its base is missing, 10 when the user does not want
// to overwrite, or the code of a failed query.
int CCodePageListFunc::Check_SendCodePage(int index) {
    UTL_LOG_IN();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return 0;
    const CodePageEntry& e = list[static_cast<std::size_t>(index)];
    int held = 0;
    // International characters replace cells of a standard font, so that font must already be in
    // the printer for the same page and form.
    if (e.type != 0) {
        if (const int r = Is_Registed_CodePage(held, e.pageNo, e.form, 0, -1))
            return r;
        if (!held) {
            UTL_LOG(LOG_WARNING,
                    u"[%s] Standard characters are not registered.[index:%d, type:%d, inter:%d, form:%d]",
                    LogPrefix(), index, e.type, e.interSet, e.form);
            return 31;
        }
    }
    // held may still be 1 from the query above; Check_RegistCodePage resets it to 0 before it
    // asks, so the old answer is not carried over.
    if (const int r = Is_Registed_CodePage(held, e.pageNo, e.form, e.type, static_cast<int>(e.interSet)))
        return r;
    if (!held)
        return 0;
    int answer;
    if (e.type == 0) {
        const char16_t* form = e.form == 0 ? u"24x12" : e.form == 1 ? u"16x8" : u"---";
        answer = MyMessageBox(owner, 1007, kMbYesNo | kMbIconExclamation, form);
        UTL_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", LogPrefix(), 1007u);
    } else {
        // 1041 is the Windows language identifier for Japanese, which selects the Japanese label.
        const std::u16string name =
            interSetLabel(static_cast<int>(e.interSet), GetUserDefaultUILanguage() == 1041);
        answer = MyMessageBox(owner, 1008, kMbYesNo | kMbIconExclamation, name.c_str());
        UTL_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", LogPrefix(), 1008u);
    }
    // Anything other than Yes counts as a refusal, including a closed box.
    return answer == kIdYes ? 0 : 10;
}

// Converts the page, writes it, resets the printer and returns 0 only after a read-back has found
// the page registered; a bad index or a missing interface also gives 0, with nothing sent.
int CCodePageListFunc::Send_CodePageData_To_Device(int index) {
    UTL_LOG_IN();
    if (index < 0 || index >= static_cast<int>(list.size()) || !app || !app->devInterface)
        return 0;
    const CodePageEntry e = list[static_cast<std::size_t>(index)];
    // The first call only measures. Both calls must get the same form and type, since the second
    // one fills exactly this many bytes.
    const int size = Convert_Cmd_FontData(nullptr, 0, index, e.form, e.type);
    if (size < 1) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to allocate memory area. [memory:%d]", LogPrefix(), size);
        UTL_ASSERT(0);
        return 107;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    if (const int r = Convert_Cmd_FontData(data.data(), size, index, e.form, e.type))
        return r;
    const int sent = e.type == 0 ? Set_StandardChar(e.pageNo, e.dispNameText(), e.form, data.data(), size)
                                 : Set_InternalChar(e.pageNo, e.form, e.interSet, data.data(), size);
    if (sent)
        return sent;
    CDevInterface& dev = *app->devInterface;
    // The reset may go out only after the font data has been written completely.
    if (const int r = dev.Wait_WritingEnd())
        return r;
    if (const int r = dev.WriteCmd(kDownloadReset, sizeof kDownloadReset)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to write.[cmd:Reset Download Mode, err:%d]", LogPrefix(), r);
        return r;
    }
    sleepMs(500);
    // Polls up to 1001 times, 100 ms apart, which is about 100 seconds plus the time of the calls.
    // Running out is not treated as an error here; the read-back below decides.
    for (int i = 0; i < 1001 && dev.Is_DeviceConnect() != 1; ++i)
        sleepMs(100);
    int result = 0;
    // A query that fails is repeated, three tries in all, and the last code is returned if none
    // succeeds. A query that works is final: held gives 0, not held gives 132 without another try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        sleepMs(500);
        int held = 0;
        result = Check_RegistCodePage(held, e.pageNo, e.form, e.type, static_cast<int>(e.interSet));
        if (result)
            continue;
        if (held)
            return 0;
        UTL_LOG(
            LOG_ERROR,
            u"[%s] Can not confirm registration of code page.[index:%d, page:%d, form:%d, type:%d, inter:%d]",
            LogPrefix(), index, e.pageNo, e.form, e.type, e.interSet);
        return 132;
    }
    return result;
}

int CCodePageListFunc::Set_StandardChar(std::uint32_t page, const std::u16string& name, int form,
                                        const std::uint8_t* data, int size) {
    UTL_LOG_IN();
    // The size must match the form exactly, because the command carries no length field: only the
    // form byte tells how much data follows.
    if (!data || size != (form == 1 ? 3584 : 10752) || !app || !app->devInterface) {
        UTL_ASSERT(0);
        return 105;
    }
    // The first two bytes equal kDownloadMode, so mode selection and font data travel in a single
    // write. The page number is at offset 4, the name at 5 to 68, the form at 69 and the dots from
    // 70, which makes a 24x12 command 10822 bytes long.
    std::vector<std::uint8_t> cmd = {0x12, 0x12, 0x53, 0x57, static_cast<std::uint8_t>(page)};
    const auto field = nameField(name);
    // The name field has a fixed length, which keeps the form byte and the data at their offsets
    // whatever the name is.
    cmd.insert(cmd.end(), field.begin(), field.end());
    cmd.push_back(form == 1 ? 1 : 0);
    cmd.insert(cmd.end(), data, data + size);
    if (const int r = app->devInterface->WriteCmd(cmd.data(), static_cast<std::uint32_t>(cmd.size()))) {
        UTL_LOG(LOG_WARNING,
                u"[%s] Failed to write.[cmd:1-byte Font Rewrite, size:%d, page:%d, font name:%s, font "
                u"size:%d, font "
                u"data size:%d, err:%d]",
                LogPrefix(), static_cast<int>(cmd.size()), page, name.c_str(), form, size, r);
        return r;
    }
    return 0;
}

int CCodePageListFunc::Set_InternalChar(std::uint32_t page, int form, std::uint32_t set,
                                        const std::uint8_t* data, int size) {
    UTL_LOG_IN();
    if (!data || size != (form == 1 ? 196 : 576) || !app || !app->devInterface) {
        UTL_ASSERT(0);
        return 105;
    }
    // A set number that the model's table does not list is sent as 0.
    const std::uint8_t s = hasInterSet(static_cast<int>(set)) ? static_cast<std::uint8_t>(set) : 0;
    // Seven bytes precede the dots, so a 24x12 command has 7 + 576 = 583 bytes.
    std::vector<std::uint8_t> cmd = {
        0x12, 0x12, 0x53, 0x52, static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(form == 1 ? 1 : 0),
        s};
    cmd.insert(cmd.end(), data, data + size);
    if (const int r = app->devInterface->WriteCmd(cmd.data(), static_cast<std::uint32_t>(cmd.size()))) {
        UTL_LOG(
            LOG_WARNING,
            u"[%s] Failed to write.[cmd:1-byte Font International Character Registration, size:%d, page:%d, "
            u"font size:%d, inter:%d, font data size:%d, err:%d]",
            LogPrefix(), static_cast<int>(cmd.size()), page, form, set, size, r);
        return r;
    }
    return 0;
}

// The indexes point into deviceList, which is left unchanged here; Del_CodePage_Device removes the
// entry from it. The mode is selected once, then each page gets its own deletion command, and a
// final reset closes the sequence.
int CCodePageListFunc::Send_DelCmd_To_Device(std::vector<int> indexes) {
    UTL_LOG_IN();
    if (indexes.empty() || !app || !app->devInterface)
        return 0;
    CDevInterface& dev = *app->devInterface;
    if (const int r = dev.WriteCmd(kDownloadMode, sizeof kDownloadMode)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to write.[cmd:Download Mode Selection, err:%d]", LogPrefix(), r);
        return r;
    }
    for (int i : indexes) {
        // An index outside the snapshot is skipped, and the remaining pages are still deleted.
        if (i < 0 || i >= static_cast<int>(deviceList.size())) {
            UTL_ASSERT(0);
            continue;
        }
        const std::uint32_t page = deviceList[static_cast<std::size_t>(i)].pageNo;
        const std::uint8_t cmd[3] = {0x53, 0x43, static_cast<std::uint8_t>(page)};
        if (const int r = dev.WriteCmd(cmd, sizeof cmd)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to write.[cmd:1-byte Font Deletion, page:%d, err:%d]",
                    LogPrefix(), page, r);
            return r;
        }
        // Each deletion has to be written out before the next command or the final reset follows.
        if (const int r = dev.Wait_WritingEnd()) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to write.[page:%d, err:%d]", LogPrefix(), page, r);
            return r;
        }
    }
    if (const int r = dev.WriteCmd(kDownloadReset, sizeof kDownloadReset)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to write.[cmd:Download Mode Reset, err:%d]", LogPrefix(), r);
        return r;
    }
    sleepMs(500);
    return 0;
}

// Changes only the snapshot in memory and sends nothing. Later entries move down by one, so
// several removals by index should run from the highest to the lowest.
int CCodePageListFunc::Del_CodePage_Device(int index) {
    UTL_LOG_IN();
    if (index >= 0 && index < static_cast<int>(deviceList.size()))
        deviceList.erase(deviceList.begin() + index);
    return 0;
}

// Rebuilds the snapshot from the printer for page 255 alone, so it ends with one entry or none.
// The list is cleared first and filled last: a failed query leaves it empty, not half filled.
int CCodePageListFunc::Get_CodePage_From_Device() {
    UTL_LOG_IN();
    deviceList.clear();
    DeviceCodePage page;
    page.pageNo = kCodePageUserPage;
    for (int form = 0; form <= 1; ++form) {
        DeviceFontInfo info;
        info.form = form;
        if (const int r = Get_StandardFont(page.pageNo, form, info.name))
            return r;
        if (const int r = Get_InternalFont(page.pageNo, form, info.interSets))
            return r;
        // A form with neither a name nor any set is left out, so the fonts in the snapshot have at
        // least one of the two.
        if (!info.name.empty() || !info.interSets.empty())
            page.fonts.push_back(std::move(info));
    }
    if (!page.fonts.empty())
        deviceList.push_back(std::move(page));
    return 0;
}

int CCodePageListFunc::Get_Memory() {
    UTL_LOG_IN();
    if (!app || !app->devInterface)
        return 110;
    std::int32_t value = 0;
    if (const int r = app->devInterface->Get_RemainUserMem(value)) {
        remainMemory = -1;
        return r;
    }
    remainMemory = value;
    // A failure here marks only the defragmented figure as unknown with -1; the plain figure read
    // before stays valid, although the code is still returned.
    const int r = app->devInterface->Get_RemainUserMem_Def(value);
    remainMemoryDefrag = r ? -1 : value;
    return r;
}

// Sends a five-byte query and leaves in answer just the bytes received, or nothing when the read
// fails.
int CCodePageListFunc::readResponse(const std::uint8_t (&command)[5], std::vector<std::uint8_t>& answer) {
    answer.assign(4096, 0);
    if (!app || !app->devInterface)
        return 110;
    KbxVqSdkSelector selector{0, 0xFF, 0x02, {0, 0}};
    std::uint32_t read = 0;
    const int r = app->devInterface->ReadRespCmd(selector, command, 5, answer.data(),
                                                 static_cast<std::uint32_t>(answer.size()), read);
    // The reported count is capped at the buffer size, so the resize can only shorten the answer.
    answer.resize(r ? 0 : std::min<std::size_t>(read, answer.size()));
    return r;
}

int CCodePageListFunc::Get_StandardFont(std::uint32_t page, int form, std::u16string& name) {
    UTL_LOG_IN();
    name.clear();
    // This query and the one in Get_InternalFont differ in the last byte alone: 0x06 asks for the
    // standard font's name, 0x07 for the international sets.
    const std::uint8_t cmd[5] = {0x1B, 0x79, static_cast<std::uint8_t>(form ? 1 : 0),
                                 static_cast<std::uint8_t>(page), 0x06};
    std::vector<std::uint8_t> answer;
    if (const int r = readResponse(cmd, answer))
        return r;
    if (answer.empty())
        return 0;
    // The last byte is overwritten to guarantee a terminator. An answer of one byte therefore
    // reads as an empty name, meaning that nothing is registered.
    answer.back() = 0;
    const std::string text(answer.begin(), std::find(answer.begin(), answer.end(), 0));
    name = platform::toUtf16(platform::CP_ACP, text).value_or(std::u16string());
    return 0;
}

int CCodePageListFunc::Get_InternalFont(std::uint32_t page, int form, std::vector<std::int32_t>& sets) {
    UTL_LOG_IN();
    sets.clear();
    const std::uint8_t cmd[5] = {0x1B, 0x79, static_cast<std::uint8_t>(form ? 1 : 0),
                                 static_cast<std::uint8_t>(page), 0x07};
    std::vector<std::uint8_t> answer;
    if (const int r = readResponse(cmd, answer))
        return r;
    if (answer.size() < 2)
        return 0;
    const std::string text(answer.begin(), std::find(answer.begin(), answer.end(), 0));
    std::size_t at = 0;
    while (at <= text.size()) {
        // The min turns "not found" into the end of the text. For "A,B" the keys are "A" at 0 and
        // "B" at 2; then at becomes 4, past the length of 3, and the loop ends.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string key = text.substr(at, comma - at);
        // Empty parts, as between two commas, are skipped. A key unknown to the model is still
        // added, as -1.
        if (!key.empty())
            sets.push_back(Get_CountryNum(platform::utf8ToUtf16(key)));
        at = comma + 1;
    }
    return 0;
}

// Standard characters count as registered when the printer reports a name, and set is ignored for
// them. International ones need set to be among the reported sets.
int CCodePageListFunc::Check_RegistCodePage(int& flag, std::uint32_t page, int form, int type, int set) {
    UTL_LOG_IN();
    flag = 0;
    if (type == 0) {
        std::u16string name;
        if (const int r = Get_StandardFont(page, form, name))
            return r;
        flag = name.empty() ? 0 : 1;
        return 0;
    }
    std::vector<std::int32_t> sets;
    if (const int r = Get_InternalFont(page, form, sets))
        return r;
    flag = std::find(sets.begin(), sets.end(), set) != sets.end() ? 1 : 0;
    return 0;
}

// Adds only the error log to Check_RegistCodePage; flag and result pass through unchanged.
int CCodePageListFunc::Is_Registed_CodePage(int& flag, std::uint32_t page, int form, int type, int set) {
    UTL_LOG_IN();
    const int r = Check_RegistCodePage(flag, page, form, type, set);
    if (r && type == 0)
        UTL_LOG(
            LOG_ERROR,
            u"[%s] Failed to acquire registration information of standard characters.[err:%d, page:%d, font "
            u"size:%d, type:%d, inter:%d]",
            LogPrefix(), r, page, form, type, set);
    else if (r)
        UTL_LOG(
            LOG_ERROR,
            u"[%s] Failed to acquire registration information of intarnational characters.[err:%d, page:%d, "
            u"font size:%d, type:%d, inter:%d]",
            LogPrefix(), r, page, form, type, set);
    return r;
}

// Asks the printer again whether anything of a snapshot entry is still registered, and stops at
// the first hit.
int CCodePageListFunc::Is_Regist_DeviceCodePage(int& flag, int index) {
    UTL_LOG_IN();
    flag = 0;
    if (index < 0 || index >= static_cast<int>(deviceList.size()))
        return 0;
    const DeviceCodePage page = deviceList[static_cast<std::size_t>(index)];
    int result = 0;
    for (const DeviceFontInfo& info : page.fonts) {
        if (flag)
            break;
        // A form with a name is judged by its standard characters alone; its sets are queried only
        // when there is no name.
        if (!info.name.empty()) {
            result = Is_Registed_CodePage(flag, page.pageNo, info.form, 0, -1);
            continue;
        }
        if (info.interSets.empty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[size:%d]", LogPrefix(), 0);
            UTL_ASSERT(0);
            result = 104;
            continue;
        }
        for (std::int32_t set : info.interSets) {
            result = Is_Registed_CodePage(flag, page.pageNo, info.form, 1, set);
            if (result || flag)
                break;
        }
    }
    return result;
}
