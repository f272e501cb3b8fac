/*
 * Turns string ids into English or Japanese text and puts error messages before the user.
 * LoadSetupString asks JapaneseTexts for the language on each call, builds the example texts 141
 * and 142 itself and takes the others from a table. ShowSetupError hands its text to the hook set
 * by SetMessageBoxHook, or writes to standard error when none is set, whereas ReportSetupFailure
 * bypasses the hook. The language override is atomic and the hook sits behind a mutex, so either
 * can be changed while other threads read it.
 */
#include "SetupTexts.h"

#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace setup {
namespace {

// Both pointers must be non-null, since LoadSetupString builds a std::u16string straight from the
// one it picks.
struct Text {
    UINT id;
    const char16_t* english;
    const char16_t* japanese;
};

// Strings 141 and 142 are built at run time.
const Text kTexts[] = {
    {130, u"Specified printer name is invalid.", u"プリンター名の入力が正しくありません。"},
    {131, u"&Cancel", u"キャンセル(&C)"},
    {132, u"Fail to create port.", u"ポートの作成に失敗しました。"},
    {133, u"Choose the printer to be installed.", u"インストールするプリンターを選択します。"},
    {134, u"Choose the port to be installed.", u"インストールするポートを選択します。"},
    {135, u"Choose the network printer to be installed.",
     u"インストールするネットワークプリンターを選択します。"},
    {136, u"Discovered printers", u"見つかったプリンター"},
    {137, u"Discovered ports", u"見つかったポート"},
    {138, u"Printers which port exists", u"ポート作成済みのプリンター"},
    {139, u"Enter &manually", u"手動で入力する(&M)"},
    {140, u"Enter network printer name.", u"ネットワークプリンター名を入力します。"},
    {143, u"Install printer driver", u"プリンターのインストール"},
    {144, u"Failed to pairing with the bluetooth device.", u"Bluetoothデバイスとペアリングできません。"},
    {145, u"The Bluetooth device on this host is not found or not enabled.",
     u"ホストのBluetoothデバイスが見つかりません。"},
    {147, u"&Install", u"インストール(&I)"},
    {148, u"The setup of printer driver failed.", u"セットアップ処理に失敗しました。"},
    {149, u"A driver is to be installed by specifying the driver and the interface.",
     u"ドライバーとインターフェイスを指定してドライバーをインストールします。"},
    {150, u"&Interface:", u"インターフェイス(&I):"},
    {151, u"Internal error.", u"内部エラーです。"},
    {152, u"Specified port name is invalid.", u"ポート名が正しくありません。"},
    {153, u"The input of driver model name is invalid.", u"ドライバーモデル名の入力が正しくありません。"},
    {154, u"Specified IP address is invalid.", u"IPアドレスが正しくありません。"},
    {155, u"&Driver:", u"ドライバー(&D):"},
    {157, u"This software requires 64-bit platform.",
     u"このソフトウェアは64ビットのプラットホームを必要とします。"},
    {158, u"&Next", u"次へ(&N)"},
    {159, u"The printer driver has been not installed.",
     u"プリンタードライバーはインストールされていません。"},
    {160, u"The setup information file was not found.", u"セットアップ情報ファイルが見つかりません。"},
    {161, u"Invalid parameter. \r\nTarget driver model is not specified.",
     u"パラメーターにモデル名の指定がありません。"},
    {162, u"Bluetooth", u"Bluetooth"},
    {163, u"Ethernet/Wireless LAN", u"イーサネット/Wireless LAN"},
    {164, u"Serial", u"シリアル"},
    {165, u"Network Printer", u"ネットワークプリンター"},
    {166, u"&Printer name:", u"プリンター名(&P):"},
    {167, u"IP &address:", u"IPアドレス(&A):"},
    {168, u"&Port name:", u"ポート名(&P):"},
    {170, u"Deletes the following printer drivers.", u"次のプリンタードライバーを削除します。"},
    {171, u"A driver is installed by the plug and play or updating.",
     u"プリンタードライバーをアンインストールしています..."},
};

// A negative value means no override, 0 means English and a positive value Japanese.
std::atomic<int> japaneseOverride{-1};
std::mutex hookMutex;
MessageBoxHook hook;

bool localeIsJapanese() {
    // The first variable that is set and not empty decides alone: with LC_ALL=en_US.UTF-8 and
    // LANG=ja_JP.UTF-8 the answer is English. When none has a value, it is English too.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v)
            return std::string_view(v).starts_with("ja");
    }
    return false;
}

} // namespace

bool JapaneseTexts() {
    const int o = japaneseOverride.load();
    return o < 0 ? localeIsJapanese() : o != 0;
}

void SetJapaneseTexts(int japanese) {
    japaneseOverride = japanese;
}

std::u16string DefaultPrinterAddress() {
    platform::RegistryKey key;
    std::u16string value;
    // The registry value replaces the built-in address only when the key opens, the value can be
    // read and it is not empty, so the result is never empty.
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                    u"SOFTWARE\\DNL\\PrinterDriver\\Installer", key) == ERROR_SUCCESS &&
        key.queryString(u"DefaultPrinterAddress", value) == ERROR_SUCCESS && !value.empty())
        return value;
    return u"192.168.0.100";
}

std::u16string LoadSetupString(UINT id) {
    const bool japanese = JapaneseTexts();
    // The parentheses matter: + binds tighter than ?:, so without them the Japanese text would end
    // before the address and the closing quote.
    if (id == 141)
        return (japanese ? u"例: \"" : u"ex. \"") + DefaultPrinterAddress() + u"\"";
    if (id == 142)
        return japanese ? u"例: \"\\\\server\\printer\"" : u"ex. \"\\\\server\\printer\"";
    for (const Text& t : kTexts)
        if (t.id == id)
            return japanese ? t.japanese : t.english;
    return {};
}

void ShowSetupError(const std::u16string& text) {
    MessageBoxHook current;
    {
        // The copy lets the hook run without the lock. A box can stay open for long, and a hook
        // that called SetMessageBoxHook while hookMutex was held would lock it twice.
        std::lock_guard lock(hookMutex);
        current = hook;
    }
    if (current) {
        current(text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", platform::utf16ToUtf8(kSetupTitle).c_str(),
                 platform::utf16ToUtf8(text).c_str());
}

void ReportSetupFailure(const std::u16string& text) {
    std::fprintf(stderr, "%s: %s\n", platform::utf16ToUtf8(kSetupTitle).c_str(),
                 platform::utf16ToUtf8(text).c_str());
}

void SetMessageBoxHook(MessageBoxHook newHook) {
    // A box already being shown finishes with the hook that ShowSetupError copied.
    std::lock_guard lock(hookMutex);
    hook = std::move(newHook);
}

} // namespace setup
