#include "EditingText.h"

#include "EditingMessage.h"

#include "app/lang/LanguageLibrary.h"

namespace editing {

namespace {

struct TextRow {
    int id;
    const char16_t* text;
};

// Dialog captions are keyed by their template ids, controls by their control ids.
constexpr TextRow kTexts[] = {
    // Select image (1800).
    {1800, u"选择图像"},
    {40900, u"图像来源"},
    {40901, u"嵌入图像文件"},
    {40902, u"链接到图像文件"},
    {40903, u"屏幕截图"},
    {40904, u"剪贴板"},
    {40905, u"剪贴画"},
    {40906, u"从相机捕获"},
    {40907, u"确定"},
    {40908, u"取消"},
    {kImportImageTitle, u"导入图像"},
    {15101, u"所有图像文件|*.bmp;*.jpg;*.gif;*.tiff;*.png|"},
    {15102, u"JPEG 文件|*.jpg|"},
    {15103, u"PNG 文件|*.png|"},
    {15104, u"TIFF 文件|*.tiff|"},
    {15105, u"位图文件|*.bmp|"},
    {15106, u"GIF 文件|*.gif|"},
    // Clip art (1801).
    {1801, u"剪贴画"},
    {40910, u"剪贴画 :"},
    {40912, u"确定"},
    {40913, u"取消"},
    // Select frame (1803).
    {1803, u"选择边框"},
    {40840, u"边框 :"},
    {40842, u"确定"},
    {40843, u"取消"},
    // Camera capture (2001).
    {2001, u"从相机捕获"},
    {40950, u"确定"},
    {40951, u"取消"},
    // Return address (1804).
    {1804, u"回信地址"},
    {40800, u"回信地址 :"},
    {40802, u"回信地址文本 :"},
    {40804, u"新建"},
    {40805, u"重命名"},
    {40806, u"删除"},
    {40807, u"字体 :"},
    {40809, u"样式 :"},
    {40811, u"大小 :"},
    {40813, u"水平对齐 :"},
    {40817, u"字符集 :"},
    {40819, u"确定"},
    {40820, u"取消"},
    {kNewReturnAddressName, u"新的回信地址"},
    {kSameReturnAddressName, u"已存在同名的回信地址。请输入其他名称。"},
    {10060, u"常规"},
    {10061, u"斜体"},
    {10062, u"粗体"},
    {10063, u"粗斜体"},
    {10022, u"左对齐"},
    {10023, u"右对齐"},
    {10024, u"居中"},
    // Messages.
    {kOutOfMemory, u"内存不足。"},
    {kNoMoreFieldLinks, u"无法添加更多字段链接。"},
    {kCannotProcessImage, u"处理图像时出错。"},
    {kNoCaptureDevice, u"处理图像时出错。\n未找到捕获设备。"},
    {kCannotOpenFile, u"无法打开指定的文件。"},
    {kNoReturnAddress, u"尚未登记寄件人地址。"},
    {kStringMissing, u"无法打开文件。"},
    {kProductName, u"Kabrix Didovav"},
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

QString loadText(int id, QWidget* owner) {
    QString found = text(id);
    if (found.isEmpty())
        showMessageText(kForceErrorIcon, owner, kMbOk | kMbIconError, text(kStringMissing));
    return found;
}

} // namespace editing
