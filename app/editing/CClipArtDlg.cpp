/*
 * Offers the loadable pictures of a clip-art folder as thumbnails and hands the picked one to the
 * caller. OnInitDialog filters the names from AppSettingManager into m_fileList and gives that
 * list to the view, which decodes each picture for painting. The grid's selection is used as an
 * index into m_fileList, so that list and the view's files and images must keep the same order.
 * OnOK reads the selected file afresh and reports success through m_bChosen.
 */
#include "CClipArtDlg.h"

#include "EditingMessage.h"
#include "EditingText.h"
#include "ImageFiles.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "platform/paths/KnownFolders.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr std::uint32_t kLogReadImageFailed = 0x3700;

QString id(int value) {
    return QString::number(value);
}

std::u16string filePathText(const QString& path) {
    std::u16string text = u"File Path = ";
    text += path.toStdU16String();
    return text;
}

} // namespace

CMyClipartView::CMyClipartView(QWidget* parent) : ThumbnailView(kColumns, kVisibleRows, parent) {
    kbxlog::debug(u"ClipArt Dialog:ClipArt View:Construct");
}

CMyClipartView::~CMyClipartView() {
    kbxlog::debug(u"ClipArt Dialog:ClipArt View:Destroy");
}

void CMyClipartView::setFiles(const QStringList& paths) {
    files_ = paths;
    images_.clear();
    for (const QString& path : files_) {
        QImage image;
        // An entry is added whether or not the load succeeds, so images_[i] belongs to files_[i];
        // paintItem() draws nothing for a null one.
        editing::loadImageFile(path, image);
        images_.push_back(std::move(image));
    }
    grid().setItemCount(int(files_.size()));
}

QRect CMyClipartView::imageRect(QSize image, QSize cell) {
    if (image.isEmpty() || cell.isEmpty())
        return {};
    // The smaller ratio makes both sides fit, and small images are enlarged too. A 352 x 176 image
    // in a 90 x 90 cell gets min(88 / 352, 88 / 176) = 0.25, so 88 x 44, placed at x 44 - 44 = 0
    // and y 44 - 22 = 22.
    const double scale =
        std::min(double(cell.width() - 2) / image.width(), double(cell.height() - 2) / image.height());
    const int width = int(image.width() * scale);
    const int height = int(image.height() * scale);
    return QRect((cell.width() - 1) / 2 - width / 2, (cell.height() - 1) / 2 - height / 2, width, height);
}

void CMyClipartView::paintItem(QPainter& painter, int index, QSize cell) {
    if (index < 0 || std::size_t(index) >= images_.size() || images_[std::size_t(index)].isNull())
        return;
    const QImage& image = images_[std::size_t(index)];
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // imageRect counts from the cell's own corner, so the painter must already have its origin
    // there.
    painter.drawImage(imageRect(image.size(), cell), image);
}

void CMyClipartView::onMouseDown() {
    kbxlog::info(u"ClipArt:ClipArt View:Mouse Down");
}

CClipArtDlg::CClipArtDlg(PictureSourceData* data, QWidget* parent)
    : EditingDialog(parent), m_pSourceData(data), m_view(new CMyClipartView(this)) {
    kbxlog::debug(u"ClipArt Dialog:Construct");
    auto* label = new QLabel(editing::text(IDC_LABEL), this);
    label->setObjectName(id(IDC_LABEL));
    m_view->setObjectName(id(IDC_VIEW));
    m_view->setMinimumSize(5 * 90, 4 * 90);
    const Buttons buttons = layOut(IDD, {label, m_view}, IDC_OK, IDC_CANCEL);
    connect(buttons.ok, &QPushButton::clicked, this, &CClipArtDlg::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &CClipArtDlg::OnCancel);
}

CClipArtDlg::~CClipArtDlg() {
    kbxlog::debug(u"ClipArt Dialog:Destroy");
}

void CClipArtDlg::OnInitDialog() {
    kbxlog::debug(u"ClipArt Dialog:Initialize");
    m_bChosen = false;
    std::u16string folder;
    getAppDataFolder(folder);
    kbxlog::debug(u"Get ClipArt File List:Start");
    std::vector<OwnedWideString> names;
    if (AppSettingManager* settings = AppSettingManager::GetInstance()) {
        // The list stays in the settings object, so a later opening can reuse it; while it is
        // empty, each opening loads it again. Without a settings object the grid has no items.
        if (settings->clipArtList.empty())
            settings->loadClipArtList();
        names = settings->clipArtList;
    }
    kbxlog::debug(u"Get ClipArt File List:End");
    m_fileList.clear();
    for (const OwnedWideString& name : names) {
        const std::u16string_view bare = name.get() ? std::u16string_view(name.get()) : std::u16string_view();
        std::u16string windowsPath = folder;
        windowsPath += u"\\Clipart\\";
        windowsPath += bare;
        const QString path = QString::fromStdU16String(platform::toNativePath(windowsPath).u16string());
        // Decoded just to test the file. Entries that fail are left out here, so every row of the
        // grid stands for a file that could be read.
        QImage trial;
        // A listed name is taken only as a file of the clip-art folder itself.
        if (!editing::isBareFileName(bare) || !editing::loadImageFile(path, trial)) {
            KBX_LOG_ERR(u"[3001] Failed to Read Image File", filePathText(path), kLogReadImageFailed);
            continue;
        }
        m_fileList << path;
    }
    m_view->grid().selection = 0;
    m_view->setFiles(m_fileList);
    // Comes after setFiles, which gives the grid the item count to scroll over.
    m_view->grid().setupScroll();
    m_view->syncScrollBar();
}

void CClipArtDlg::OnOK() {
    kbxlog::info(u"ClipArt:OK:Click");
    // The dialog ends with OK before the picture is known to load, so the early returns below
    // leave m_bChosen false beside an OK result. With no files the selection is still 0, hence the
    // tests that follow.
    endDialog(editing::kIdOk);
    const int selected = m_view->grid().selection;
    if (m_fileList.isEmpty() || selected < 0 || selected >= m_fileList.size() ||
        m_fileList[selected].isEmpty())
        return;
    const QString path = m_fileList[selected];
    // Keeps what follows the last slash: /a/Clipart/cat.png gives cat.png. Without a slash, -1 + 1
    // = 0 keeps the whole text.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    kbxlog::debug(filePathText(name));
    QImage image;
    if (!editing::loadImageFile(path, image)) {
        KBX_LOG_ERR(u"[3001] Failed to Read Image File", filePathText(name), kLogReadImageFailed);
        editing::showMessageById(editing::kCannotOpenFile, this, editing::kMbOk | editing::kMbIconWarning);
        return;
    }
    // The caller's name and image change only together, once the file has loaded.
    if (m_pSourceData) {
        m_pSourceData->filePath = name;
        m_pSourceData->image = std::move(image);
    }
    m_bChosen = true;
}

void CClipArtDlg::OnCancel() {
    kbxlog::info(u"ClipArt:Cancel:Click");
    endDialog(editing::kIdCancel);
}

void CClipArtDlg::cancelRequested() {
    OnCancel();
}
