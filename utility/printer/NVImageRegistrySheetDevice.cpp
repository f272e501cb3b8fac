// Drives the image exchanges between the sheet's lists and the printer. A button handler on the
// window's thread copies the selected rows into workRecords_ or workRegisteredRows_ and passes a
// thread_ function to RunWorker, which shows the communication dialog while that function talks to
// the device. The worker touches the list of registered keys only through onUiThread, and leaves
// registeredKeys and the memory figures behind for the window. Printing uses no worker: it spools
// on the calling thread between StartSpool and EndSpool. Functions that return int give 0 for
// success and otherwise a code that the handlers can show as a message.
#define KBX_LOG_SOURCE ".\\utility\\printer\\NVImageRegistrySheetDevice.cpp"
// The registration sheet's side of the printer: the key codes it holds, registering, deleting, printing,
// the user memory and its defragmentation.
#include "NVImageRegistrySheet.h"

#include "DevInterface.h"
#include "DlgCommunication.h"
#include "MainApp.h"
#include "MyUtil.h"
#include "NVImageControlDlg.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "CommLib/ErrorCodes.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include "utility/controls/CMyListEditCtrl.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

namespace {

using namespace std::chrono_literals;

// ESC @ returns the printer to its initial settings. It goes ahead of each image registered, ahead
// of the deletions and first into each spool job, so settings left by earlier output do not carry
// over.
constexpr std::uint8_t kInitialize[2] = {0x1B, 0x40};
constexpr std::uint8_t kDefragment[4] = {0x12, 0x2A, 0x31, 0x01};

// Qt keeps override cursors on a stack, so instances may nest, as in the reload handler and
// GetDeviceNVList. Each construction needs exactly one restore, hence no copying.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString qt(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

std::u16string joined(const std::vector<std::u16string>& keys) {
    std::u16string text;
    for (const auto& k : keys)
        text += (text.empty() ? u"" : u",") + k;
    return text;
}

// Keys read from the printer are held in display form, so a project key has to pass through here
// before it is compared with registeredKeys.
std::u16string keyDisplayOf(const NVImageItem& item) {
    std::u16string display;
    Convert_DispHex(NvKeyText(item.KeyNumber), display);
    return display;
}

} // namespace

// Appends to out without clearing it, and only after the read has succeeded. A reply of 6 bytes
// gives two keys, from bytes 1-2 and 3-4; byte 5 has no partner and is dropped. A reply of 0 or 1
// bytes gives no key and still counts as success.
int CNVImageRegistrySheet::Get_NvKeyCode(std::vector<std::u16string>& out) {
    if (!app_ || !app_->devInterface)
        return 110;
    std::vector<std::uint8_t> reply(4096, 0);
    std::uint32_t read = 0;
    if (const int r = app_->devInterface->ReadCmd(u"REG_NV_IMAGE_KEYCODE_RESP", reply.data(),
                                                  static_cast<int>(reply.size()), read))
        return r;
    read = std::min<std::uint32_t>(read, static_cast<std::uint32_t>(reply.size()));
    // Byte 0 marks the block; pairs follow, an unpaired last byte is not a key.
    for (std::uint32_t i = 1; i + 1 < read; i += 2)
        out.push_back(NvDisplayTextOfBytes(reply[i], reply[i + 1]));
    return 0;
}

// Splits workRegisteredRows_, which the caller fills first, by a fresh reading of the printer,
// since the list on screen may be out of date. Both outputs are empty when the reading fails.
int CNVImageRegistrySheet::Check_RegistedNvKey(std::vector<std::u16string>& inPrinter,
                                               std::vector<std::u16string>& missing) {
    inPrinter.clear();
    missing.clear();
    std::vector<std::u16string> printer;
    if (const int r = Get_NvKeyCode(printer))
        return r;
    for (const auto& key : workRegisteredRows_)
        (std::find(printer.begin(), printer.end(), key) != printer.end() ? inPrinter : missing)
            .push_back(key);
    return 0;
}

// Sends one image as a single command: an 18-byte head, then the dots. data must hold ((width + 7)
// / 8) * height bytes, the layout Get_ImgData produces for a 1-bit picture.
int CNVImageRegistrySheet::Set_NvImage(const std::u16string& keyText, int width, int height,
                                       const std::uint8_t* data) {
    if (!data)
        return 105;
    const auto key = platform::fromUtf16(platform::ansiCodePage(), keyText);
    const std::string k = key ? *key : std::string();
    const std::uint8_t kc1 = k.size() > 0 ? static_cast<std::uint8_t>(k[0]) : 0;
    const std::uint8_t kc2 = k.size() > 1 ? static_cast<std::uint8_t>(k[1]) : 0;
    const std::uint32_t size =
        static_cast<std::uint32_t>((width + 7) / 8) * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> command;
    try {
        command.resize(size + 18);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // The length field counts what follows it: the 11 remaining head bytes and the dots. For 100 x
    // 50 dots a row takes 13 bytes, so size is 650, p is 661 (sent as 0x95 0x02 0x00 0x00) and the
    // whole command has 668 bytes.
    const std::uint32_t p = size + 11;
    const std::uint8_t head[18] = {0x1D,
                                   0x38,
                                   0x4C,
                                   static_cast<std::uint8_t>(p),
                                   static_cast<std::uint8_t>(p >> 8),
                                   static_cast<std::uint8_t>(p >> 16),
                                   static_cast<std::uint8_t>(p >> 24),
                                   0x30,
                                   0x43,
                                   0x30,
                                   kc1,
                                   kc2,
                                   0x01,
                                   static_cast<std::uint8_t>(width),
                                   static_cast<std::uint8_t>(width >> 8),
                                   static_cast<std::uint8_t>(height),
                                   static_cast<std::uint8_t>(height >> 8),
                                   0x31};
    std::copy(std::begin(head), std::end(head), command.begin());
    std::copy(data, data + size, command.begin() + 18);
    return app_->devInterface->WriteCmd(command.data(), static_cast<std::uint32_t>(command.size()));
}

// The length bytes 0x04 0x00 count the four bytes after them. The end of the flash write is not
// awaited here; the caller does that with one Wait_WritingEnd after its last deletion.
int CNVImageRegistrySheet::Delete_NvKeyCode(const std::u16string& displayText) {
    std::uint8_t kc1 = 0, kc2 = 0;
    if (!ParseNvDisplayKey(displayText, kc1, kc2))
        return 107;
    const std::uint8_t command[9] = {0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x42, kc1, kc2};
    return app_->devInterface->WriteCmd(command, sizeof command);
}

// Only adds to the spool, so it belongs between StartSpool and EndSpool. The picture comes from
// the printer's own memory; just its key is sent. The length 0x06 0x00 covers the six bytes after
// it.
int CNVImageRegistrySheet::SpoolPrint_NvImage(const std::u16string& displayText) {
    std::uint8_t kc1 = 0, kc2 = 0;
    if (!ParseNvDisplayKey(displayText, kc1, kc2))
        return 107;
    const std::uint8_t command[11] = {0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, kc1, kc2, 0x01, 0x01};
    return app_->devInterface->SpoolCmd(command, sizeof command);
}

// A null pointer or a size of -1 leaves out its line: a registered image is captioned with its key
// alone, a project image with name, key and size. The code table and font are selected first, as
// the caption text depends on them.
int CNVImageRegistrySheet::SpoolPrintHeader(const std::u16string* fileName, const std::u16string* keyText,
                                            int size) {
    CDevInterface& dev = *app_->devInterface;
    const std::uint8_t table[3] = {0x1B, 0x74, 0x00}, font[3] = {0x1B, 0x4D, 0x00};
    if (const int r = dev.SpoolCmd(table, 3))
        return r;
    if (const int r = dev.SpoolCmd(font, 3))
        return r;
    auto textLine = [&](const std::u16string& text) {
        if (const int r = dev.SpoolPrintText(text.c_str()))
            return r;
        return dev.SpoolLineFeed(1);
    };
    if (fileName)
        if (const int r = textLine(u"File: " + *fileName))
            return r;
    if (keyText)
        if (const int r = textLine(u"Keycode: " + *keyText))
            return r;
    if (size != -1) {
        const std::string n = std::to_string(size);
        if (const int r = textLine(u"Size: " + std::u16string(n.begin(), n.end()) + u" bytes"))
            return r;
    }
    return 0;
}

// Rows are counted in whole bytes: a 1-bit picture 20 dots wide and 10 high needs 3 bytes a row,
// so size becomes 30.
int CNVImageRegistrySheet::Get_ImgDataInfo(const CMyDibSection2& image, int& size, int& width, int& height) {
    if (!image.HasBitmap()) {
        size = width = height = 0;
        return 105;
    }
    width = image.Width();
    height = image.Height();
    size = height * ((width * image.BitCount() + 7) / 8);
    return 0;
}

// Expects size, width and height from Get_ImgDataInfo for the same picture. The loop also stops at
// the picture's own height and before a row that would not fit into size; the rest of buffer stays
// 0, which is white.
int CNVImageRegistrySheet::Get_ImgData(const CMyDibSection2& image, std::uint8_t* buffer, int size, int width,
                                       int height) {
    if (!image.HasBitmap() || !buffer)
        return 105;
    std::fill(buffer, buffer + size, 0);
    const int rowBytes = (width * image.BitCount() + 7) / 8;
    for (int y = 0; y < height && y < image.Height() && (y + 1) * rowBytes <= size; ++y) {
        const BYTE* row = image.Get_LinePtr(0, y);
        // In the 1-bit picture a set bit is white: the printer's set bit is a black dot.
        for (int i = 0; i < rowBytes; ++i)
            buffer[y * rowBytes + i] = static_cast<std::uint8_t>(~row[i]);
    }
    return 0;
}

void CNVImageRegistrySheet::ClearDevCommDib() {
    DevCommDibs.clear();
}

// Converts the pictures before any image is written, so an unreadable file stops the registration
// while the printer's images are still unchanged. The entries follow the order of workRecords_,
// and thread_SetDevNvList pairs the two by position.
int CNVImageRegistrySheet::GetDevCommDib() {
    ClearDevCommDib();
    const NvConversionContext context = conversionContext();
    for (int index : workRecords_) {
        const NVImageItem& item = records[static_cast<std::size_t>(index)];
        CMyDibSection2 image;
        if (const int r = image.Load_FileImage(
                QString::fromStdString(platform::nativePathOfText(item.GrayFilePath).string()), -1))
            return r == 102 ? 102 : 122;
        if (const int r = Conv_NVImagePrint(&image, item, context))
            return r;
        DevCommDibs.push_back(std::move(image));
    }
    return 0;
}

// Both figures are requested even if the first request fails, and a failed one becomes -1 so that
// no old value stays behind. If only the second fails, RemainUserMem is valid and the second error
// is returned.
int CNVImageRegistrySheet::Update_Memory() {
    CDevInterface& dev = *app_->devInterface;
    std::int32_t now = -1, after = -1;
    const int r1 = dev.Get_RemainUserMem(now);
    const int r2 = dev.Get_RemainUserMem_Def(after);
    RemainUserMem = r1 == 0 ? now : -1;
    RemainUserMemDefrag = r2 == 0 ? after : -1;
    return r1 ? r1 : r2;
}

// Needs the pictures from GetDevCommDib. It has to run before the registration's worker starts,
// because the defragmentation opens a worker and dialog of its own and comm_ can point to only one
// dialog.
int CNVImageRegistrySheet::Check_UserMemory() {
    if (const int r = Update_Memory())
        return r;
    std::uint32_t need = 0;
    // Each image is charged 14 bytes beyond its dots: 100 x 50 dots need 13 * 50 + 14 = 664 bytes.
    for (const CMyDibSection2& image : DevCommDibs)
        need +=
            static_cast<std::uint32_t>((image.Width() + 7) / 8) * static_cast<std::uint32_t>(image.Height()) +
            14;
    // With 664 bytes needed, 700 free pass at once; 500 free but 900 after defragmentation lead to
    // the question; 500 and 600 end with 182.
    if (static_cast<std::uint32_t>(RemainUserMem) >= need)
        return 0;
    if (static_cast<std::uint32_t>(RemainUserMemDefrag) < need)
        return 182;
    if (messageBox(1010, 0x34) != 6)
        return 10;
    return DefragBtnProc();
}

// The caller waits in onUiThread while this runs, so a calling worker cannot change registeredKeys
// during the loop. An empty key list is shown as an empty control only if the read succeeded and
// the printer is connected; otherwise a selected "-" row appears.
void CNVImageRegistrySheet::Update_RegstedImgList(int selectLast, int readSucceeded) {
    onUiThread([&] {
        registeredList_->DeleteAllItems();
        if (registeredKeys.empty()) {
            if (readSucceeded && app_ && app_->devInterface && app_->devInterface->Is_DeviceConnect())
                return;
            const LVITEM placeholder{0, 0, QStringLiteral("-")};
            registeredList_->Set_TextItem(&placeholder, u"-", 0);
            selectOnly(registeredList_, 0);
            return;
        }
        for (const auto& key : registeredKeys) {
            const LVITEM row{registeredList_->topLevelItemCount(), 0, qt(key)};
            registeredList_->Set_TextItem(&row, key.c_str(), 0);
        }
        SelDeviceNVList(selectLast == 1 ? registeredList_->topLevelItemCount() - 1 : 0);
    });
}

void CNVImageRegistrySheet::SelDeviceNVList(int row) {
    onUiThread([&] {
        QTreeWidgetItem* item = registeredList_->topLevelItem(row);
        if (!item)
            return;
        // Select adds this row without clearing the others, and NoUpdate below moves the current
        // item without altering that selection.
        registeredList_->selectionModel()->select(registeredList_->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        registeredList_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    });
}

// Runs in the worker thread. The operation starts only once the dialog is visible; 255 polls of 10
// ms give the window about 2.5 seconds, after which the operation is skipped and 203 returned.
int CNVImageRegistrySheet::workerFrame(int (CNVImageRegistrySheet::*work)()) {
    CDlgCommunication* dialog = comm_;
    if (!dialog)
        return 105;
    int polls = 0;
    while (!dialog->isVisible() && polls++ < 255)
        std::this_thread::sleep_for(10ms);
    if (!dialog->isVisible()) {
        // The dialog is told to close all the same, or the window would wait for it for ever.
        dialog->PostControl(CDlgCommunication::kFinish);
        return 203;
    }
    dialog->SendControl(CDlgCommunication::kStart);
    const int r = (this->*work)();
    std::this_thread::sleep_for(100ms);
    dialog->PostControl(CDlgCommunication::kFinish);
    return r;
}

// Holds the window's thread in the dialog until the operation has ended. The operation's result
// counts only if the dialog ended with 1; otherwise the dialog's errorCode is returned. A textId
// of 0 sets no opening text, as the defragmentation writes its own.
int CNVImageRegistrySheet::RunWorker(int (CNVImageRegistrySheet::*work)(), unsigned textId) {
    CDlgCommunication dialog(page_ ? static_cast<QWidget*>(page_) : this);
    if (textId)
        dialog.initialText = LoadResString(textId);
    dialog.interval = 100;
    comm_ = &dialog;
    std::atomic<int> exitCode{0};
    std::thread worker;
    // Without a thread nothing would send kFinish, so this failure returns before the dialog
    // opens.
    try {
        worker = std::thread([&] { exitCode = workerFrame(work); });
    } catch (const std::system_error&) {
        comm_ = nullptr;
        return 104;
    }
    const int modal = dialog.DoModal();
    if (modal != 1 && dialog.isVisible() == false)
        // The dialog could not start: the worker still waits for its window, then gives up.
        UTL_LOG(LOG_ERROR, u"[%s] The communication dialog did not start.[err:%d]", LogPrefix(),
                dialog.errorCode);
    // The worker uses dialog, exitCode and work, which live in this stack frame, so it must have
    // ended before the function returns.
    worker.join();
    comm_ = nullptr;
    return modal == 1 ? exitCode.load() : dialog.errorCode;
}

// The list is redrawn on failure too, then with registeredKeys empty, so keys from an earlier
// reading do not remain on screen. The memory is queried only after the keys were read.
int CNVImageRegistrySheet::thread_GetDevNvList() {
    registeredKeys.clear();
    std::vector<std::u16string> keys;
    const int read = Get_NvKeyCode(keys);
    registeredKeys = keys;
    int r = read;
    if (read == 0)
        r = Update_Memory();
    Update_RegstedImgList(0, read == 0 ? 1 : 0);
    return r;
}

int CNVImageRegistrySheet::GetDeviceNVList() {
    UTL_LOG_IN();
    WaitCursor wait;
    const int r = RunWorker(&CNVImageRegistrySheet::thread_GetDevNvList, 384);
    if (r == 0 && page_)
        page_->UpdateDispItem();
    return r;
}

int CNVImageRegistrySheet::OnBnClickedNvDReloadBtn() {
    UTL_LOG_IN();
    int r = 111;
    {
        // The inner block restores the cursor before the message box opens.
        WaitCursor wait;
        if (app_ && app_->devInterface && app_->devInterface->Is_DeviceConnect())
            r = GetDeviceNVList();
    }
    if (r)
        messageBox(static_cast<unsigned>(r), 0x10);
    return r;
}

// Registers the prepared images one after another; the first failure or refused overwrite ends the
// run, and images already written are not taken back. Equal keys within the selection go unnoticed
// here, because registeredKeys does not grow in the loop; the button handler rejects them
// beforehand.
int CNVImageRegistrySheet::thread_SetDevNvList() {
    registeredKeys.clear();
    std::vector<std::u16string> keys;
    // Without the printer's list no key can be checked for overwriting.
    if (Get_NvKeyCode(keys) != 0)
        return 10;
    registeredKeys = keys;
    int r = 0;
    bool sent = false;
    std::size_t next = 0;
    for (int index : workRecords_) {
        const NVImageItem& item = records[static_cast<std::size_t>(index)];
        const std::u16string keyText = NvKeyText(item.KeyNumber);
        const std::u16string display = keyDisplayOf(item);
        if (std::find(registeredKeys.begin(), registeredKeys.end(), display) != registeredKeys.end() &&
            messageBox(1011, 0x34, &keyText) != 6) {
            r = 10;
            break;
        }
        if (next >= DevCommDibs.size()) {
            r = 105;
            break;
        }
        const CMyDibSection2& image = DevCommDibs[next++];
        int size = 0, width = 0, height = 0;
        if ((r = Get_ImgDataInfo(image, size, width, height)) != 0)
            break;
        std::vector<std::uint8_t> data;
        try {
            data.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            r = 102;
            break;
        }
        sent = true;
        // The chain stops at its first error and leaves that code in r. Wait_WritingEnd closes
        // each image, so the next is not sent before the writing has ended.
        if ((r = Get_ImgData(image, data.data(), size, width, height)) != 0 ||
            (r = app_->devInterface->WriteCmd(kInitialize, sizeof kInitialize)) != 0 ||
            (r = Set_NvImage(keyText, width, height, data.data())) != 0 ||
            (r = app_->devInterface->Wait_WritingEnd()) != 0)
            break;
    }
    // Reached when workRecords_ was empty: the loop did nothing, and that must not be reported as
    // a success.
    if (!sent && r == 0)
        r = 10;
    // The printer is read again instead of appending the sent keys to registeredKeys, where an
    // overwritten key would then stand twice.
    if (sent && r == 0) {
        keys.clear();
        r = Get_NvKeyCode(keys);
        registeredKeys = keys;
        if (r == 0)
            r = Update_Memory();
    }
    Update_RegstedImgList(1, 1);
    return r;
}

// The order matters: duplicates are refused, the rows recorded, the pictures converted, the room
// checked from the converted sizes, and only then is the printer written. Two selected images with
// the same key end with 42 before anything is sent, as both would claim one place.
int CNVImageRegistrySheet::OnBnClickedNvDRegistPrinterBtn() {
    UTL_LOG_IN();
    const std::vector<int> rows = selectedRows(imageList_);
    int r = 0;
    std::vector<std::u16string> seen;
    for (int row : rows) {
        const int index = recordOfRow(row);
        if (index < 0)
            continue;
        const std::u16string display = keyDisplayOf(records[static_cast<std::size_t>(index)]);
        if (std::find(seen.begin(), seen.end(), display) != seen.end()) {
            r = 42;
            break;
        }
        seen.push_back(display);
    }
    if (r == 0) {
        WaitCursor wait;
        // The worker reads no window: the selected rows' records are taken here, rows without one skipped.
        workRecords_.clear();
        for (int row : rows)
            if (const int index = recordOfRow(row); index >= 0)
                workRecords_.push_back(index);
        if (!app_->devInterface->Is_DeviceConnect()) {
            r = 111;
        } else {
            r = GetDevCommDib();
            if (r == 0)
                r = Check_UserMemory();
            if (r == 0) {
                r = RunWorker(&CNVImageRegistrySheet::thread_SetDevNvList, 383);
                if (r == 0 && page_)
                    page_->UpdateDispItem();
            }
            ClearDevCommDib();
            Update_DispItem();
        }
    }
    if (r == 0)
        messageBox(1145, 0x40);
    else
        messageBox(static_cast<unsigned>(r), 0x10);
    return r;
}

// Keeps the list and registeredKeys in step. Going from the last row up keeps the numbers of
// unvisited rows valid, and first ends as the topmost removed row. Removing rows 1 and 3 of five
// leaves three and selects row 1; removing only row 4 selects row 3, the new last one.
void CNVImageRegistrySheet::removeRegisteredRows(const std::vector<std::u16string>& keys) {
    onUiThread([&] {
        int first = -1;
        for (int row = registeredList_->topLevelItemCount() - 1; row >= 0; --row) {
            const std::u16string text = registeredList_->topLevelItem(row)->text(0).toStdU16String();
            if (std::find(keys.begin(), keys.end(), text) == keys.end())
                continue;
            registeredList_->DeleteItem(row);
            if (const auto it = std::find(registeredKeys.begin(), registeredKeys.end(), text);
                it != registeredKeys.end())
                registeredKeys.erase(it);
            first = row;
        }
        if (!registeredKeys.empty() && first >= 0)
            SelDeviceNVList(std::min(first, registeredList_->topLevelItemCount() - 1));
    });
}

// Keys the printer no longer holds are reported but do not stop the others, and their rows go
// together with the deleted ones, because workRegisteredRows_ holds both. The result is 41 when
// none of the keys was in the printer.
int CNVImageRegistrySheet::thread_DelDevNvList() {
    std::vector<std::u16string> inPrinter, missing;
    if (const int r = Check_RegistedNvKey(inPrinter, missing))
        return r;
    if (!missing.empty()) {
        const std::u16string text = joined(missing);
        messageBox(41, 0x10, &text);
    }
    if (const int r = app_->devInterface->WriteCmd(kInitialize, sizeof kInitialize))
        return r;
    for (const auto& key : inPrinter)
        if (const int r = Delete_NvKeyCode(key))
            return r;
    if (const int r = app_->devInterface->Wait_WritingEnd())
        return r;
    removeRegisteredRows(workRegisteredRows_);
    if (const int r = Update_Memory())
        return r;
    return inPrinter.empty() ? 41 : 0;
}

int CNVImageRegistrySheet::OnBnClickedNvDRegistDelBtn() {
    UTL_LOG_IN();
    int r = 0;
    {
        WaitCursor wait;
        if (!app_->devInterface->Is_DeviceConnect())
            r = 111;
        else if (messageBox(1012, 0x34) != 6)
            r = 10;
    }
    if (r == 0) {
        workRegisteredRows_.clear();
        for (int row : selectedRows(registeredList_))
            workRegisteredRows_.push_back(registeredList_->topLevelItem(row)->text(0).toStdU16String());
        r = RunWorker(&CNVImageRegistrySheet::thread_DelDevNvList, 385);
    }
    // The worker shows message 41 itself when keys are missing, so 41 is handled like success here
    // but without a second box.
    if (r == 0 || r == 41) {
        if (page_)
            page_->UpdateDispItem();
        if (r == 0)
            messageBox(1144, 0x40);
        const bool selected = registeredList_->topLevelItemCount() > 0 && !registeredKeys.empty() &&
                              !selectedRows(registeredList_).empty();
        if (QPushButton* b = button(selected ? kDeviceDelete : kReload))
            b->setFocus();
        Update_DispItem();
        return r;
    }
    messageBox(static_cast<unsigned>(r), 0x10);
    return r;
}

int CNVImageRegistrySheet::OnBnClickedNvDPrintBtn() {
    UTL_LOG_IN();
    WaitCursor wait;
    CDevInterface& dev = *app_->devInterface;
    int r = dev.IsEnablePrintState();
    std::vector<std::u16string> inPrinter, missing;
    if (r == 0) {
        workRegisteredRows_.clear();
        for (int row : selectedRows(registeredList_))
            workRegisteredRows_.push_back(registeredList_->topLevelItem(row)->text(0).toStdU16String());
        r = Check_RegistedNvKey(inPrinter, missing);
    }
    if (r == 0) {
        if (!missing.empty()) {
            const std::u16string text = joined(missing);
            messageBox(41, 0x10, &text);
        }
        dev.StartSpool();
        int step = dev.SpoolCmd(kInitialize, sizeof kInitialize);
        // An error leaves the loop in step instead of returning, because EndSpool has to close the
        // job and is given that error.
        for (const auto& key : inPrinter) {
            if (step)
                break;
            if ((step = SpoolPrintHeader(nullptr, &key, -1)) == 0 && (step = SpoolPrint_NvImage(key)) == 0)
                step = dev.SpoolFeed(200);
        }
        r = dev.EndSpool(step);
        if (r == 0 && !missing.empty())
            removeRegisteredRows(missing);
        if (r == 0 && inPrinter.empty())
            r = 41;
    }
    if (r != 0 && r != 41)
        messageBox(r == 187 ? 116u : static_cast<unsigned>(r), 0x10);
    Update_DispItem();
    return r;
}

// The result of the first read is ignored, so its failure does not prevent the start. Between
// LockPrinter and UnlockPrinter there is no return, so the lock is also released when the wait
// fails or times out.
int CNVImageRegistrySheet::thread_DefragMem() {
    CDevInterface& dev = *app_->devInterface;
    std::uint32_t read = 0;
    dev.ReadCmd(u"GET_RAW_DATA_CLR", nullptr, 0, read);
    if (const int r = dev.WriteCmd(kDefragment, sizeof kDefragment))
        return r;
    const QString format = LoadResString(382);
    CDlgCommunication* dialog = comm_;
    auto show = [&](int percent) {
        return dialog ? dialog->Set_DispText(
                            QString(format).replace(QStringLiteral("%d"), QString::number(percent)))
                      : 104;
    };
    show(0);
    if (const int r = dev.LockPrinter())
        return r;
    DefragmentProgressWait wait;
    wait.read = [&dev](std::int32_t& p) { return dev.Get_RawDataProgress(p); };
    wait.show = show;
    wait.timeout = defragmentTimeout;
    int r = WaitDefragmentProgress(wait);
    dev.UnlockPrinter();
    if (r == 0)
        r = Update_Memory();
    return r;
}

// The failure is only logged here; the registration handler receives the code through
// Check_UserMemory and shows it.
int CNVImageRegistrySheet::DefragBtnProc() {
    UTL_LOG_IN();
    const int r = RunWorker(&CNVImageRegistrySheet::thread_DefragMem, 0);
    if (r)
        UTL_LOG(LOG_ERROR, u"[%s] Failed to defragment.[err:%d]", LogPrefix(), r);
    return r;
}

// Clears the unused low bits in each row's last byte, which the inversion in Get_ImgData can leave
// set and which would print as black dots at the right edge. width must not be a multiple of 8.
// For width 20 a row has 3 bytes, the mask is 0xF0, and bytes 2, 5, 8 and so on are masked.
void CNVImageRegistrySheet::Convert_RasterData(std::uint8_t* buffer, int size, int width) {
    const int rowBytes = width / 8 + 1;
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    for (int at = width / 8; at < size; at += rowBytes)
        buffer[at] &= mask;
}

// Makes one spool job of one project image. Once r is nonzero the remaining steps are skipped, yet
// EndSpool still closes the job. The range check also turns away the negative index that
// recordOfRow gives for a row without a record.
int CNVImageRegistrySheet::Print_ImgListFunc(int index) {
    if (index < 0 || index >= static_cast<int>(records.size()))
        return 105;
    const NVImageItem item = records[static_cast<std::size_t>(index)];
    CDevInterface& dev = *app_->devInterface;
    std::u16string display;
    Convert_DispHex(NvKeyText(item.KeyNumber), display);
    dev.StartSpool();
    int r = dev.SpoolCmd(kInitialize, sizeof kInitialize);
    if (r == 0)
        r = SpoolPrintHeader(&item.KeyName, &display, item.ImageSize);
    CMyDibSection2 image;
    if (r == 0 &&
        (r = image.Load_FileImage(
             QString::fromStdString(platform::nativePathOfText(item.GrayFilePath).string()), -1)) != 0)
        r = r == 102 ? 102 : 122;
    if (r == 0)
        r = Conv_NVImagePrint(&image, item, conversionContext());
    int size = 0, width = 0, height = 0;
    if (r == 0 && (Get_ImgDataInfo(image, size, width, height) != 0 || size < 1))
        r = 107;
    std::vector<std::uint8_t> data;
    if (r == 0) {
        try {
            data.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            r = 102;
        }
    }
    if (r == 0)
        r = Get_ImgData(image, data.data(), size, width, height);
    if (r == 0) {
        // The raster width is given in bytes, rounded up: 16 dots make 2, 20 dots make 3, the same
        // row length Get_ImgData used.
        int widthBytes = width / 8;
        if (width % 8) {
            Convert_RasterData(data.data(), size, width);
            widthBytes = width / 8 + 1;
        }
        r = dev.SpoolRasterImg(static_cast<std::uint16_t>(widthBytes), static_cast<std::uint16_t>(height),
                               data.data(), size);
    }
    if (r == 0)
        r = dev.SpoolFeed(200);
    return dev.EndSpool(r);
}

// Each selected image is a job of its own, so the first failure leaves the earlier jobs closed and
// the later images untried.
int CNVImageRegistrySheet::OnBnClickedNvIPrintBtn() {
    UTL_LOG_IN();
    WaitCursor wait;
    int r = app_->devInterface->IsEnablePrintState();
    if (r == 0)
        for (int row : selectedRows(imageList_))
            if ((r = Print_ImgListFunc(recordOfRow(row))) != 0)
                break;
    if (r)
        messageBox(r == 187 ? 116u : static_cast<unsigned>(r), 0x10);
    return r;
}
