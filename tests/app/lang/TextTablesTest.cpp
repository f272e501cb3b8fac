// The dialogs' text tables take their texts from the loaded language library: English in an English session
// and Chinese with the Chinese library, whatever their built-in stand-ins say.

#include "app/database/DatabaseUiText.h"
#include "app/editing/EditingText.h"
#include "app/editing/property/PropertyText.h"
#include "app/lang/LanguageLibrary.h"
#include "app/printdlg/PrintDlgText.h"

#include <gtest/gtest.h>

#include "TempRoot.h"

namespace {

// Looks up texts by id through four small adapters, which give the text functions of separate
// namespaces one signature so that a single table can drive them. The fixture loads a language
// library and installs it by address; two tests then walk the same table, one against the English
// column and one against the Chinese. The third test asks for an id the library lacks, then
// unloads it and asks again. A lookup therefore depends on state outside its arguments: which
// library is installed and whether it is loaded at that moment.
struct Row {
    QString (*table)(int id);
    int id;
    const char16_t* english;
    const char16_t* chinese;
};

QString editingText(int id) {
    return editing::text(id);
}
QString propertyText(int id) {
    return propertyui::text(id);
}
QString printText(int id) {
    return printdlg::text(id);
}
QString databaseText(int id) {
    return dbui::text(id);
}

// Page and dialog captions, control texts and messages of each folder's table.
const Row kRows[] = {
    {editingText, 1804, u"Return Address", u"回信地址"},
    {editingText, 40800, u"Return address:", u"回信地址 :"},
    {editingText, 40813, u"Horizontal alignment:", u"水平对齐 :"},
    {editingText, 10601, u"A return address of that name exists already. Enter another name.",
     u"已存在同名的回信地址。请输入其他名称。"},
    {editingText, 1800, u"Select Image", u"选择图像"},
    {editingText, 40906, u"Capture from Camera", u"从相机捕获"},
    {editingText, 1801, u"Clip Art", u"剪贴画"},
    {editingText, 1803, u"Select Frame", u"选择边框"},
    {editingText, 2001, u"Capture from Camera", u"从相机捕获"},
    {editingText, 15101, u"All image files|*.bmp;*.jpg;*.gif;*.tiff;*.png|",
     u"所有图像文件|*.bmp;*.jpg;*.gif;*.tiff;*.png|"},
    {editingText, 10024, u"Center", u"居中"},
    {editingText, 15405, u"The file cannot be opened.", u"无法打开文件。"},
    {propertyText, 15533, u"Return Address Object Properties", u"回信地址对象属性"},
    {propertyText, 15527, u"Text Object Properties", u"文本对象属性"},
    {propertyText, 15000, u"Settings", u"设置"},
    {propertyText, 15003, u"Gray Scale", u"灰度"},
    {propertyText, 15173, u"Postal Code", u"邮政编码"},
    {propertyText, 2004, u"Default Properties", u"默认属性"},
    {propertyText, 45117, u"Return Address", u"回信地址"},
    {propertyText, 43001, u"OK", u"确定"},
    {propertyText, 170, u"Barcode Error", u"条形码错误"},
    {propertyText, 10062, u"Bold", u"粗体"},
    {propertyText, 15405, u"The file cannot be opened.", u"无法打开文件。"},
    {printText, 1012, u"Print", u"打印"},
    {printText, 41502, u"Cut method:", u"裁切方法 :"},
    {printText, 40485, u"Apply", u"申请"},
    {printText, 10081, u"Cut Last Label", u"裁切最后一个标签"},
    {printText, 11018, u"The printer cannot be connected.", u"无法连接打印机。"},
    {databaseText, 10210, u"Delete the selected records?", u"删除所选记录吗？"},
    {databaseText, 10211, u"The search has reached the last record.", u"搜索已到达最后一条记录。"},
    {databaseText, 11030,
     u"Binary workbooks (.xls, .xlsb) are not supported. Save the workbook as .xlsx or CSV and import that "
     u"file.",
     u"不支持二进制工作簿 (.xls, .xlsb)。请将工作簿另存为 .xlsx 或 CSV 后导入该文件。"},
};

class TextTables : public ::testing::Test {
protected:
    // An ASSERT leaves only this helper, not the calling test: after a failed load the library is
    // not installed, and the test's own comparisons still run.
    void use(const char* file) {
        ASSERT_EQ(library_.load(kbxtest::builtBinFolder() / file), ERROR_SUCCESS) << file;
        setResourceLibrary(&library_);
    }
    // Also runs after the test that has already unloaded the library itself, so a second unload
    // has to be harmless.
    void TearDown() override { library_.unload(); }
    // The lookups go through this object's address, so it has to outlive them. The test framework
    // builds a new fixture, and with it a new library object, for each test.
    LanguageLibrary library_;
};

TEST_F(TextTables, EnglishSessionGivesEnglishTexts) {
    use("libKbxAppENU.so");
    // EXPECT rather than ASSERT: one wrong text does not hide the rows after it, and the index
    // tells which row failed.
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        EXPECT_EQ(kRows[i].table(kRows[i].id), QString::fromUtf16(kRows[i].english)) << "row " << i;
}

TEST_F(TextTables, ChineseLibraryGivesChineseTexts) {
    use("libKbxAppCNY.so");
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        EXPECT_EQ(kRows[i].table(kRows[i].id), QString::fromUtf16(kRows[i].chinese)) << "row " << i;
}

TEST_F(TextTables, LoadedLibraryAloneAnswers) {
    use("libKbxAppENU.so");
    // An id the library lacks is missing (the caller's missing-text path), not a built-in stand-in.
    EXPECT_TRUE(editing::text(59999).isEmpty());
    EXPECT_FALSE(propertyui::hasText(59999));
    EXPECT_TRUE(propertyui::hasText(15533));
    // The library stays installed but is now empty. Id 1804 then gives Chinese although the
    // English library was loaded last, which shows that the answer comes from the built-in table.
    library_.unload();
    // Without a library the built-in tables answer.
    EXPECT_EQ(editing::text(1804), QStringLiteral("回信地址"));
    EXPECT_EQ(propertyui::text(15533), QStringLiteral("Return Address Object Properties"));
    EXPECT_TRUE(propertyui::hasText(15533));
}

} // namespace
