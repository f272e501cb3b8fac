#include "FrontendTexts.h"

#include <QLocale>

#include <optional>

namespace {

struct Text {
    int id;
    const char* english;
    const char* japanese;
};

const Text kUtlTexts[] = {
    {131, "Select printer.", "プリンターを選択してください。"},
    {132, "Select  invalid printer.", "選択されたプリンターは無効です。"},
    {133, "Lack of module.", "必要なモジュールが不足しています。"},
    {134, "Unexpected error.", "予期せぬエラーが起こりました。"},
    {135, "Utility start failure.", "ユーティリティの起動に失敗しました。"},
    {136, "Couldn't boot because service stopped.", "サービスが停止しているため起動できません。"},
    {137, "Printer driver is not installed.", "プリンタードライバーがインストールされていません。"},
    {138, "Select  invalid device.", "選択されたデバイスは無効です。"},
    {139, "Select device.", "デバイスを選択してください。"},
};

const Text kLogTexts[] = {
    {129, "1days", "1日分"},
    {130, "3days", "3日分"},
    {131, "10days", "10日分"},
    {132, "30days", "30日分"},
    {133, "90days", "90日分"},
    {134, "DNL Log Setting Utility for Windows", "DNL Log Setting Utility for Windows"},
    {135, "Invalid path is specified.", "無効なパスが指定されています。"},
};

std::optional<FrontendLanguage> chosen;

template <std::size_t N> QString lookUp(const Text (&table)[N], int id) {
    const bool japanese = frontendLanguage() == FrontendLanguage::Japanese;
    for (const Text& t : table)
        if (t.id == id)
            return QString::fromUtf8(japanese ? t.japanese : t.english);
    return {};
}

} // namespace

FrontendLanguage frontendLanguage() {
    if (chosen)
        return *chosen;
    return QLocale::system().language() == QLocale::Japanese ? FrontendLanguage::Japanese
                                                             : FrontendLanguage::English;
}

void setFrontendLanguage(FrontendLanguage language) {
    chosen = language;
}

QString utlText(int id) {
    return lookUp(kUtlTexts, id);
}

QString logText(int id) {
    return lookUp(kLogTexts, id);
}
