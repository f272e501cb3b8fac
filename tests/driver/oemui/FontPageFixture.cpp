/*
 * Builds the surroundings a Font or Watermark page needs in a test and takes them down again.
 * SetUp makes a private root and collects message box texts, addPrinter fills the spooler and the
 * page state, and openPage passes that state to the page's creation callback, so addPrinter has to
 * come before openPage. What a page stores lands in the same state, where the test reads it.
 * TearDown starts with the page and ends with the root, so nothing is removed while the page still
 * uses it.
 */
#include "FontPageFixture.h"

#include "driver/oemui/CDocFont.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/OEMDevmode.h"

#include <QApplication>
#include <QComboBox>

namespace fonttest {

// A failed ASSERT returns from this helper only; the calling test runs on. Qt emits activated for
// a user's choice but not for setCurrentIndex, so it is emitted by hand.
void pickItem(QComboBox* list, int data) {
    ASSERT_NE(list, nullptr);
    const int at = list->findData(data);
    ASSERT_GE(at, 0) << "item data " << data;
    list->setCurrentIndex(at);
    emit list->activated(at);
}

// option points at this object's own barcode and model at its own option, so a copy would still
// refer to the original. The variant must outlive the page that uses it.
ModelVariant::ModelVariant(BYTE barcodeFlags, DWORD featureFlags) {
    const ModelDefinition* served = ModelList()[0].definition;
    barcode = *served->option->barcode;
    barcode.flags = barcodeFlags;
    option = *served->option;
    option.barcode = &barcode;
    option.featureFlags = featureFlags;
    model = {served->device, &option, served->paper};
}

void FontPageTest::SetUp() {
    root = std::make_unique<kbxtest::TempRoot>();
    platform::setSpoolerBackend(nullptr);
    SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT) {
        shown.emplace_back(text);
        if (answers.empty())
            return 1;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
}

void FontPageTest::TearDown() {
    closePage();
    SetMessageBoxPresenter(nullptr);
    SetPageModelForTesting(nullptr);
    printer.close();
    root.reset();
}

void FontPageTest::addPrinter(int tcpPort) {
    platform::PortInfo port;
    if (tcpPort) {
        port.portName = u"IP_127.0.0.1";
        port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
        port.hostAddress = u"127.0.0.1";
        port.portNumber = DWORD(tcpPort);
    } else {
        port.portName = u"KBXOUT:";
        port.monitorName = std::u16string(platform::kLocalPortMonitor);
        port.device = (root->path() / "out.prn").u16string();
    }
    ASSERT_EQ(platform::spoolerBackend().setPort(port), ERROR_SUCCESS);
    platform::PrinterInfo info;
    info.printerName = kPrinter;
    info.driverName = u"DNL KBX576VQ";
    info.portName = port.portName;
    ASSERT_EQ(platform::spoolerBackend().setPrinter(info), ERROR_SUCCESS);
    ASSERT_EQ(platform::openPrinter(kPrinter, printer), ERROR_SUCCESS);
    const std::u16string guid = kGuid;
    std::vector<std::uint8_t> data;
    // Each UTF-16 unit is stored low byte first, the terminating zero included: the leading brace,
    // 0x7B, becomes 7B 00.
    for (char16_t c : guid + u'\0') {
        data.push_back(std::uint8_t(c));
        data.push_back(std::uint8_t(c >> 8));
    }
    ASSERT_EQ(platform::setPrinterData(printer, u"UtilityGUID", 1, data), ERROR_SUCCESS);
    ASSERT_TRUE(bSetDefaultOEMDevmode(&state.workOemDm, &printer));
    state.initialOemDm = state.workOemDm;
    state.hPrinter = &printer;
    state.canChange = 1;
    state.canChangeDefaults = 1;
    userData.workOemDm = &state.workOemDm;
    userData.deviceFontUsable = 1;
    commonParam.pOEMUserData = &userData;
    state.commonUiParam = &commonParam;
}

IPropSheetPage* FontPageTest::openPage(WORD templateId) {
    closePage();
    description = {};
    description.dwSize = sizeof description;
    description.templateId = templateId;
    description.pfnCreatePage = templateId == kDlgFont ? CallBackFontProc : CallBackWMProc;
    description.lParam = LPARAM(&state);
    parent.show();
    page_ = description.pfnCreatePage(&sheet, &parent, &description);
    if (page_) {
        page_->Widget()->show();
        page_->OnSetActive();
    }
    return page_;
}

void FontPageTest::showItem(int key) {
    if (auto* font = dynamic_cast<CDocFont*>(page_))
        font->Disp_SelectedPage(key);
}

void FontPageTest::closePage() {
    if (page_) {
        // The widget is fetched before Release, while the page may still be asked for it, and
        // deleted afterwards.
        QWidget* w = page_->Widget();
        page_->Release();
        delete w;
        page_ = nullptr;
    }
    QApplication::processEvents();
}

} // namespace fonttest
