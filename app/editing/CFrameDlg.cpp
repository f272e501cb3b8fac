/*
 * Finds the decoration frames that open, draws each as a thumbnail and lets the user pick one by
 * name. On initialisation the same validated path list goes to the dialog and to its view, so a
 * grid selection index addresses the same frame in both. Thumbnails are composed once, when the
 * paths are set; painting just scales the stored images. OK turns the selected index back into a
 * bare file name and writes it through the caller's pointer.
 */
#include "CFrameDlg.h"

#include "EditingMessage.h"
#include "EditingText.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxDecoImage.h"
#include "app/render/UImage.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace {

QString id(int value) {
    return QString::number(value);
}

// The result is null when the package does not open, but a plain white canvas when it opens and
// gives no adjusted image. paintItem leaves the cell blank for the first and draws the second.
QImage composeThumbnail(const std::u16string& path) {
    KbxDecoImage deco;
    if (!deco.setDecoFile(path.c_str()))
        return {};
    deco.target = ImageRegion{0, CMyFrameView::kThumbnailHeight, CMyFrameView::kThumbnailWidth, 0};
    std::vector<KBXGrayImagePtr> pieces;
    const std::uint8_t fit = 1;
    QImage canvas(CMyFrameView::kThumbnailWidth, CMyFrameView::kThumbnailHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    if (!deco.getDecoAdjustedImage(&pieces, &fit))
        return canvas;
    QPainter painter(&canvas);
    for (const KBXGrayImagePtr& piece : pieces) {
        // Each usable piece is drawn at its own offset, so where pieces overlap a later one covers
        // an earlier one.
        if (!piece || !piece->pixels || piece->width == 0 || piece->height == 0)
            continue;
        const std::unique_ptr<CBitmap> mono(
            UImage::CreateMonoBitmap(int(piece->width), int(piece->height), piece->pixels));
        if (mono)
            painter.drawImage(QPoint(piece->x, piece->y), mono->image());
    }
    return canvas;
}

} // namespace

std::vector<std::u16string> validatedFramePaths() {
    std::vector<std::u16string> paths;
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return paths;
    // A list that already holds names is reused without loading it again.
    if (settings->frameList.empty()) {
        kbxlog::debug(u"Get Frame List:Start");
        settings->loadFrameList();
        kbxlog::debug(u"Get Frame List:End");
    }
    for (const OwnedWideString& name : settings->frameList) {
        std::u16string path;
        if (!name.get() || !DecorationPackage::pathOf(name.get(), path))
            continue;
        // Opening each package once as a trial drops listed names that do not open, so an index
        // into the result can differ from the index in the settings' list.
        KbxDecoImage trial;
        if (trial.setDecoFile(path.c_str()))
            paths.push_back(std::move(path));
    }
    return paths;
}

std::u16string frameFileName(const std::u16string& path) {
    // For C:\Frames\a.x the last backslash is at position 9, so the name starts at 10 and is a.x.
    // A path that ends in a backslash gives an empty name.
    const std::size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

CMyFrameView::CMyFrameView(QWidget* parent) : ThumbnailView(kColumns, kVisibleRows, parent) {
    kbxlog::debug(u"Select Frame Dialog:Frame View:Construct");
}

CMyFrameView::~CMyFrameView() {
    kbxlog::debug(u"Select Frame Dialog:Frame View:Destroy");
}

void CMyFrameView::setPaths(std::vector<std::u16string> paths) {
    paths_ = std::move(paths);
    thumbnails_.clear();
    // A path whose thumbnail fails still gets a null entry, which keeps thumbnails_ parallel to
    // paths_. The item count is set after both are filled.
    for (const std::u16string& path : paths_)
        thumbnails_.push_back(composeThumbnail(path));
    grid().setItemCount(int(paths_.size()));
}

void CMyFrameView::selectFrame(const std::u16string& frameName) {
    std::u16string path;
    DecorationPackage::pathOf(frameName, path);
    // Selection 0 is the fallback for an unknown name, and it is set even when the list is empty,
    // so users of the selection must check it against the list size.
    grid().selection = 0;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (!path.empty() && paths_[i] == path) {
            grid().selection = int(i);
            break;
        }
    }
    grid().setupScroll();
    syncScrollBar();
}

QImage CMyFrameView::thumbnail(int index) const {
    if (index < 0 || std::size_t(index) >= thumbnails_.size())
        return {};
    return thumbnails_[std::size_t(index)];
}

void CMyFrameView::paintItem(QPainter& painter, int index, QSize cell) {
    const QImage canvas = thumbnail(index);
    if (canvas.isNull())
        return;
    // Leaves a 4 pixel margin on each side: a 120 x 80 cell gives a 112 x 72 image area. A cell of
    // 8 pixels or less in either direction has no area left and is skipped.
    const QRect inset = QRect(QPoint(0, 0), cell).adjusted(4, 4, -4, -4);
    if (inset.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(inset, canvas);
}

CFrameDlg::CFrameDlg(std::u16string* frameName, QWidget* parent)
    : EditingDialog(parent), m_pFrameName(frameName), m_view(new CMyFrameView(this)) {
    kbxlog::debug(u"Select Frame Dialog:Construct");
    auto* label = new QLabel(editing::text(IDC_LABEL), this);
    label->setObjectName(id(IDC_LABEL));
    m_view->setObjectName(id(IDC_VIEW));
    m_view->setMinimumSize(3 * 120, 3 * 80);
    const Buttons buttons = layOut(IDD, {label, m_view}, IDC_OK, IDC_CANCEL);
    connect(buttons.ok, &QPushButton::clicked, this, &CFrameDlg::OnOK);
    connect(buttons.cancel, &QPushButton::clicked, this, &CFrameDlg::OnCancel);
}

CFrameDlg::~CFrameDlg() {
    kbxlog::debug(u"Select Frame Dialog:Destroy");
}

void CFrameDlg::OnInitDialog() {
    kbxlog::debug(u"Select Frame Dialog:Initialize");
    const std::u16string current = m_pFrameName ? *m_pFrameName : std::u16string();
    m_paths = validatedFramePaths();
    // The paths must be in the view before selectFrame, which searches them and sets up scrolling
    // for the new item count.
    m_view->setPaths(m_paths);
    m_view->selectFrame(current);
}

void CFrameDlg::OnOK() {
    kbxlog::info(u"Select Frame Type:OK:Click");
    const int selected = m_view->grid().selection;
    // With no frames the selection is still 0, so the list is checked too. When a check fails the
    // dialog closes with OK and the caller's string stays as it was.
    if (m_pFrameName && !m_paths.empty() && selected >= 0 && std::size_t(selected) < m_paths.size() &&
        !m_paths[std::size_t(selected)].empty())
        *m_pFrameName = frameFileName(m_paths[std::size_t(selected)]);
    endDialog(editing::kIdOk);
}

void CFrameDlg::OnCancel() {
    kbxlog::info(u"Select Frame Type:Cancel:Click");
    endDialog(editing::kIdCancel);
}

void CFrameDlg::cancelRequested() {
    OnCancel();
}
