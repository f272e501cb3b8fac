#include "PrintDlgText.h"

#include "app/lang/LanguageLibrary.h"

namespace printdlg {

namespace {

struct TextRow {
    int id;
    const char16_t* text;
};

constexpr TextRow kTexts[] = {
    {kDialogId, u"打印"},
    {41500, u"打印到 :"},
    {41502, u"裁切方法 :"},
    {41504, u"密度"},
    {41505, u"更亮"},
    {41507, u"更暗"},
    {41508, u"边距调整"},
    {41509, u"左"},
    {41511, u"右"},
    {41512, u"份数 :"},
    {41515, u"确定"},
    {41516, u"取消"},
    {40485, u"申请"},
    {kCutEachLabel, u"裁切各标签"},
    {kCutLastLabel, u"裁切最后一个标签"},
    {kPrinterDiffers,
     u"[打印]对话框中所选择的打印机与所连接的打印机不同。\n打印结果可能与标签视图显示的不同。\n\n"
     u"是否要继续打印？"},
    {kPrinterNotConnected, u"无法连接打印机。"},
};

QString builtInText(int id) {
    for (const TextRow& row : kTexts) {
        if (row.id == id)
            return QString::fromUtf16(row.text);
    }
    return {};
}

} // namespace

QString text(int id) {
    return resourceTextOr(static_cast<std::uint32_t>(id), &builtInText);
}

} // namespace printdlg
