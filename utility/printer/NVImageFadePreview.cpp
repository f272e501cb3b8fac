/*
 * Keeps the card strip in m_thumbView in step with a list of picture files. Methods that take an
 * index check it first; a refused one gives 107 and leaves the strip as it was. Changes end in
 * redraw(), which invalidates the strip and turns fading on. A resize rebuilds the whole card
 * tree, so that path saves the pictures and the selection and puts them back afterwards.
 */
#include "NVImageFadePreview.h"

#include "NVImageControlDlg.h"
#include "NVImageConversion.h"
#include "NVImageItem.h"

#include "platform/paths/KnownFolders.h"

#include <QResizeEvent>

#include <algorithm>
#include <vector>

CNVImageFadePreview::CNVImageFadePreview(QWidget* parent) : CMyFadePreview(parent) {
    setObjectName(QString::number(CNVImageControlDlg::kPreview));
}

int CNVImageFadePreview::redraw() {
    const int result = m_thumbView.Invalidate(0);
    m_thumbView.m_alphaFade = true;
    return result;
}

int CNVImageFadePreview::Create(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    return m_thumbView.Create(width_, height_);
}

int CNVImageFadePreview::Set_Item(int index, const std::u16string& bwFile) {
    if (index < 0 || index >= kNvImageLimit)
        return 107;
    // An index past the end adds the image as the next one: the strip keeps no gaps.
    index = std::min(index, count());
    if (const int r = m_thumbView.Set_Item(
            index, QString::fromStdString(platform::nativePathOfText(bwFile).string()), 2, 2))
        return r;
    return redraw();
}

int CNVImageFadePreview::Delete_Item(int index) {
    // The strip would count down also for an index past its images.
    if (index < 0 || index >= count())
        return 107;
    m_thumbView.Delete_Item(index);
    return redraw();
}

void CNVImageFadePreview::Clear() {
    m_thumbView.Clear();
    redraw();
}

int CNVImageFadePreview::SetCurSel(int index) {
    // Index 0 is also accepted while the strip is empty, so a selection can be reset without an
    // image.
    if ((index < 0 || index >= count()) && !(count() == 0 && index == 0))
        return 107;
    m_thumbView.m_current = std::clamp(index, 0, std::max(0, count() - 1));
    return redraw();
}

void CNVImageFadePreview::resizeEvent(QResizeEvent* event) {
    CMyFadePreview::resizeEvent(event);
    if (!m_root.HasBitmap() || event->size() == event->oldSize())
        return;
    // Copied out before the rebuild, because Create gives up the strip's images.
    std::vector<QString> paths;
    for (int i = 0; i < count(); ++i)
        paths.push_back(m_thumbView.item(i).path);
    const int selected = current();
    CreateHostTree(this, m_root, [this] { return Create_Items(); });
    if (width_ > 0)
        m_thumbView.Create(width_, height_);
    for (std::size_t i = 0; i < paths.size(); ++i)
        m_thumbView.Set_Item(static_cast<int>(i), paths[i], 2, 2);
    // The results of Set_Item are not looked at above, so the selection is clamped to the images
    // the strip holds now, or to 0 when it is empty.
    m_thumbView.m_current = std::clamp(selected, 0, std::max(0, count() - 1));
    redraw();
    // Shown at once: the timer's step would leave the old drawing up for a moment.
    m_thumbView.m_alphaFade = false;
    m_root.Compose(nullptr, 256);
    update();
}
