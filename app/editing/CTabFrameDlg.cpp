/*
 * Edits the frame name and keep-aspect flag of a decoration record, or of several records through
 * a field mask. OnInitDialog loads the record into the thumbnail view and keepAspect,
 * OnDefaultRequest replaces these values without touching the record, and OnApplyRequest writes
 * them back. The grid selection is an index into m_paths, so both must come from the same list.
 */
#include "CTabFrameDlg.h"

#include "CFrameDlg.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/editing/property/PageControls.h"
#include "app/editing/property/PropertyText.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace fieldmask;

CTabFrameDlg::CTabFrameDlg(DecoProperty* property, CommonFieldMask* mask, QWidget* parent)
    : CTabPage(parent), property_(property), mask_(mask), m_view(new CMyFrameView(this)) {
    kbxlog::debug(u"Frame Object Property:Setting:Construct");
    setObjectName(propertyui::idName(kTemplateId));
    auto* label = new QLabel(propertyui::text(43300), this);
    label->setObjectName(propertyui::idName(43300));
    m_view->setObjectName(propertyui::idName(kViewId));
    m_view->setMinimumSize(3 * 110, 3 * 70);
    aspect_ = new QCheckBox(propertyui::text(43302), this);
    aspect_->setObjectName(propertyui::idName(43302));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_view, 1);
    layout->addWidget(aspect_);
}

CTabFrameDlg::~CTabFrameDlg() {
    kbxlog::debug(u"Frame Object Property:Setting:Destroy");
}

DecoProperty* CTabFrameDlg::target(bool factory, bool userDefault) const {
    return propertyui::pageRecord(property_, factory, userDefault, &ObjectDefaults::deco, u"Frame");
}

bool CTabFrameDlg::OnInitDialog() {
    kbxlog::debug(u"Frame Object Property:Setting:Initialize");
    const DecoProperty* p = target(false, false);
    aspect_->setTristate(true);
    // Without a mask there is one record and all its fields are known; with one, a clear bit means
    // the records differ, so no frame is preselected and the flag becomes 2.
    const auto known = [this](std::uint32_t bit) { return !mask_ || (mask_->low & bit); };
    std::u16string current;
    if (p && known(kFrameName) && p->frameName.get())
        current = p->frameName.get();
    m_paths = validatedFramePaths();
    m_view->setPaths(m_paths);
    m_view->selectFrame(current);
    if (p)
        keepAspect = known(kFrameKeepAspect) ? (p->keepAspect ? 1 : 0) : 2;
    aspect_->hide();
    propertyui::setBoxState(aspect_, keepAspect);
    return true;
}

int CTabFrameDlg::OnDefaultRequest() {
    kbxlog::debug(u"Frame Object Property:Setting:Default Setting");
    // A page on a real property takes the user default; a page that edits the user default itself
    // takes the factory default.
    const DecoProperty* d = target(property_ == nullptr, property_ != nullptr);
    if (!d || m_paths.empty())
        return 0;
    m_view->selectFrame(d->frameName.get() ? std::u16string(d->frameName.get()) : std::u16string());
    keepAspect = d->keepAspect ? 1 : 0;
    propertyui::setBoxState(aspect_, keepAspect);
    return 0;
}

int CTabFrameDlg::OnApplyRequest() {
    kbxlog::debug(u"Frame Object Property:Setting:Property Setting:Apply");
    DecoProperty* p = target(false, false);
    if (!p)
        return 0;
    const int selected = m_view->grid().selection;
    const bool valid = !m_paths.empty() && selected >= 0 && std::size_t(selected) < m_paths.size();
    // Bits are added for values the page now holds and are not cleared. With keepAspect 2 and its
    // bit clear, the bit stays clear and the record keeps its own flag.
    if (mask_) {
        if (valid)
            mask_->low |= kFrameName;
        if (keepAspect != 2)
            mask_->low |= kFrameKeepAspect;
    }
    const auto chosen = [this](std::uint32_t bit) { return !mask_ || (mask_->low & bit); };
    // The record stores just the file name of the path. An entry with an empty path leaves the
    // stored name as it was.
    if (chosen(kFrameName) && valid && !m_paths[std::size_t(selected)].empty())
        p->frameName.assign(frameFileName(m_paths[std::size_t(selected)]).c_str());
    if (chosen(kFrameKeepAspect))
        p->keepAspect = keepAspect == 1 ? 1 : 0;
    return 0;
}
