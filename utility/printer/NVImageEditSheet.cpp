// Lets the user set fit, scale, rotation, dither, contrast and lightness of the image selected in
// the registration sheet. A change runs through Update_DispItem, which works out the enabled
// states and the shown numbers, and then Update_Preview, which hands the values to the page as an
// NVImageItem. The handlers of the value controls do nothing while setting_ is true, so code that
// sets these controls itself raises the flag first. OnInitDialog must run before the other
// methods, because they find sliders and texts by the object names it gives.
#define KBX_LOG_SOURCE ".\\utility\\printer\\NVImageEditSheet.cpp"
#include "NVImageEditSheet.h"

#include "DevInterface.h"
#include "MainApp.h"
#include "MyUtil.h"
#include "NVImageControlDlg.h"
#include "NVImageConversion.h"
#include "NVImageRegistrySheet.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "utility/controls/CMyEdit.h"

#include "utility/controls/CMyComboBox.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Trackbar, lowest value, highest value, page step. The order counts: it gives the grid rows 2 to
// 5 and the label strings 472 to 475, and the number fields are placed on the same rows by hand.
constexpr int kSliders[][4] = {{CNVImageEditSheet::kScaleX, 10, 300, 29},
                               {CNVImageEditSheet::kScaleY, 10, 300, 29},
                               {CNVImageEditSheet::kContrast, -100, 100, 20},
                               {CNVImageEditSheet::kLightness, -100, 100, 20}};
// The step pictures: picture, trackbar, step. Held down, a picture steps at once, after a second every
// 100 ms, and the preview follows when it is let go.
constexpr int kSteps[][3] = {
    {1340, CNVImageEditSheet::kScaleY, -1},    {1341, CNVImageEditSheet::kScaleY, 1},
    {1342, CNVImageEditSheet::kScaleX, -1},    {1343, CNVImageEditSheet::kScaleX, 1},
    {1344, CNVImageEditSheet::kContrast, -1},  {1345, CNVImageEditSheet::kContrast, 1},
    {1346, CNVImageEditSheet::kLightness, -1}, {1347, CNVImageEditSheet::kLightness, 1}};

constexpr int kEdits[] = {CNVImageEditSheet::kScaleXText,   CNVImageEditSheet::kScaleYText,
                          CNVImageEditSheet::kWidthText,    CNVImageEditSheet::kHeightText,
                          CNVImageEditSheet::kContrastText, CNVImageEditSheet::kLightnessText};

// An equal text is left alone, because setText would also move the cursor and clear the undo
// history.
void setText(QLineEdit* e, const QString& text) {
    if (e && e->text() != text)
        e->setText(text);
}

} // namespace

CNVImageEditSheet::CNVImageEditSheet(CMainApp* app, CNVImageControlDlg* page, QWidget* parent)
    : QWidget(parent), app_(app), page_(page) {
    setObjectName(QString::number(kDialogId));
}

// Null until OnInitDialog has created the slider; most callers use the result without a test.
QSlider* CNVImageEditSheet::slider(int id) const {
    return findChild<QSlider*>(QString::number(id));
}

QLineEdit* CNVImageEditSheet::edit(int id) const {
    return findChild<QLineEdit*>(QString::number(id));
}

bool CNVImageEditSheet::OnInitDialog() {
    UTL_LOG_IN();
    auto* grid = new QGridLayout(this);
    auto label = [&](unsigned id, int row, int column) {
        auto* l = new QLabel(LoadResString(id), this);
        grid->addWidget(l, row, column);
    };
    fit_ = new CMyComboBox(this);
    fit_->setObjectName(QString::number(kFit));
    lock_ = new QCheckBox(LoadResString(471), this);
    lock_->setObjectName(QString::number(kLock));
    rotate_ = new CMyComboBox(this);
    rotate_->setObjectName(QString::number(kRotate));
    dither_ = new CMyComboBox(this);
    dither_->setObjectName(QString::number(kDither));
    label(470, 0, 0);
    grid->addWidget(fit_, 0, 1, 1, 2);
    grid->addWidget(lock_, 1, 0, 1, 3);
    int row = 2;
    for (const auto& s : kSliders) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString::number(s[0]));
        slider->setRange(s[1], s[2]);
        slider->setPageStep(s[3]);
        slider->setSingleStep(1);
        label(static_cast<unsigned>(472 + row - 2), row, 0);
        grid->addWidget(slider, row, 1);
        // The id is copied into the handler because the loop variable is gone when it runs.
        connect(slider, &QSlider::valueChanged, this, [this, id = s[0]] {
            if (setting_)
                return;
            // Comes first, so that both scale sliders already agree when the numbers are worked
            // out.
            couple(id);
            Update_DispItem();
        });
        // While the slider is dragged only the numbers follow; the preview is made on release.
        connect(slider, &QSlider::sliderReleased, this, [this] { Update_Preview(); });
        // Handles key and page steps, which have no release. Qt sends this signal before the
        // slider takes its new value, so the preview is queued; called directly it would still use
        // the old one.
        connect(slider, &QSlider::actionTriggered, this, [this, slider](int action) {
            if (action != QAbstractSlider::SliderMove && !slider->isSliderDown())
                QMetaObject::invokeMethod(
                    this, [this] { Update_Preview(); }, Qt::QueuedConnection);
        });
        ++row;
    }
    for (int id : kEdits) {
        auto* e = new CMyEdit(this);
        e->setObjectName(QString::number(id));
        e->Set_EditAttribute(id == kContrastText || id == kLightnessText ? 3 : 4);
        // The fields only show results, yet ControlsRecord reads the two scale values back from
        // them, so their text must stay a plain number.
        e->setReadOnly(true);
        // Four characters hold the longest values, such as -100 or 1624; a longer text would be
        // cut off.
        e->setMaxLength(4);
    }
    grid->addWidget(edit(kScaleXText), 2, 2);
    grid->addWidget(edit(kScaleYText), 3, 2);
    grid->addWidget(edit(kContrastText), 4, 2);
    grid->addWidget(edit(kLightnessText), 5, 2);
    label(476, 6, 0);
    grid->addWidget(edit(kWidthText), 6, 1);
    grid->addWidget(edit(kHeightText), 6, 2);
    label(481, 7, 0);
    grid->addWidget(rotate_, 7, 1, 1, 2);
    label(57003, 8, 0);
    grid->addWidget(dither_, 8, 1, 1, 2);
    repeat_ = new QTimer(this);
    repeat_->setInterval(kRepeatTickMs);
    connect(repeat_, &QTimer::timeout, this, [this] { OnTimer(); });
    for (const auto& [picture, trackbar, step] : kSteps) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::number(picture));
        b->setText(step < 0 ? QStringLiteral("-") : QStringLiteral("+"));
        // The row must match the one the trackbar received from kSliders.
        const int line = trackbar == kScaleX ? 2 : trackbar == kScaleY ? 3 : trackbar == kContrast ? 4 : 5;
        grid->addWidget(b, line, step < 0 ? 3 : 4);
        // One step at the press; held, a step after a second and then every tenth of a second, and one
        // more at the release; the preview follows the press and the release, not the repeats.
        connect(b, &QToolButton::pressed, this, [this, b] {
            // The step moves the slider, whose own handler updates the numbers; the second update
            // here is for its result code.
            stepBy(b);
            if (const int r = Update_DispItem()) {
                MyMessageBox(__LINE__, page_, static_cast<DWORD>(r), 0x10, nullptr, nullptr);
            } else {
                Update_Preview();
            }
            held_ = b;
            repeated_ = false;
            firstRepeatPending_ = true;
            lastStep_.start();
            repeat_->start();
        });
        connect(b, &QToolButton::released, this, [this, b] {
            if (held_ != b)
                return;
            repeat_->stop();
            held_ = nullptr;
            // A short click has done its step and its preview at the press, so only a press that
            // repeated goes on from here.
            if (!repeated_)
                return;
            stepBy(b);
            if (const int r = Update_DispItem())
                MyMessageBox(__LINE__, page_, static_cast<DWORD>(r), 0x10, nullptr, nullptr);
            Update_Preview();
        });
    }
    print_ = new QPushButton(LoadResString(494), this);
    print_->setObjectName(QString::number(kPrint));
    grid->addWidget(print_, 9, 1, 1, 2);

    const unsigned language = GetUserDefaultUILanguage();
    if (language == 0) {
        MyMessageBox(__LINE__, page_, 107, 0x10, nullptr, nullptr);
        return false;
    }
    if (app_ && app_->model && app_->model->paper)
        for (const ModelValueEntry& e : app_->model->paper->fitList)
            if (e.value != 0)
                fit_->addItem(QString::fromUtf16(language == 1041 ? e.labelJp : e.labelEn),
                              QVariant::fromValue<qlonglong>(e.value));
    // The stored data 0 to 3 is the rotation code of the item.
    for (int i = 0; i < 4; ++i)
        rotate_->addItem(LoadResString(static_cast<unsigned>(162 + i)), i);
    // The string numbers have a gap before the last name, hence the table; the position is the
    // dither kind of the item.
    const unsigned ditherNames[5] = {477, 478, 479, 480, 488};
    for (int i = 0; i < 5; ++i)
        dither_->addItem(LoadResString(ditherNames[i]), i);
    // Tested before the handlers are connected, as they use the page without asking again.
    if (!page_) {
        MyMessageBox(__LINE__, this, 101, 0x10, nullptr, nullptr);
        return false;
    }
    connect(fit_, &QComboBox::currentIndexChanged, this, [this] {
        if (setting_)
            return;
        int w = 0, h = 0;
        const bool selected = Get_ImgListSelIndex() >= 0 && page_->registrySheet() &&
                              page_->registrySheet()->Get_SelectImageSize(w, h) == 0;
        const qlonglong d = fit_->currentData().toLongLong();
        if (selected && d != 255 && w != 0) {
            // The width d is in bytes of eight dots, so the percentage is d x 8 x 100 / w: 54
            // bytes for an image 864 dots wide give 50. It is kept within the range of the scale
            // sliders.
            const int s = std::clamp(static_cast<int>(d * 800 / w), 10, 300);
            // Without the flag each of the two changes would run the slider handler on a
            // half-finished state.
            setting_ = true;
            slider(kScaleX)->setValue(s);
            slider(kScaleY)->setValue(s);
            setting_ = false;
        }
        refresh();
    });
    connect(rotate_, &QComboBox::currentIndexChanged, this, [this] {
        if (setting_)
            return;
        const int now = rotate_->currentData().toInt();
        const qlonglong d = fit_->currentData().toLongLong();
        // Only a change between upright and sideways swaps width and height; going from 0 to 180
        // degrees does not.
        const bool turned = (now == 1 || now == 3) != (lastRotation_ == 1 || lastRotation_ == 3);
        // The height field still shows the value from before this turn, and that height becomes
        // the new width. If it equals the fit width the fit still holds; otherwise the box goes to
        // 255, free scaling.
        if (now != lastRotation_ && d != 255 && turned && edit(kHeightText)->text().toLongLong() != 8 * d) {
            setting_ = true;
            fit_->setCurrentIndex(fit_->findData(QVariant::fromValue<qlonglong>(255)));
            setting_ = false;
        }
        lastRotation_ = now;
        refresh();
    });
    connect(dither_, &QComboBox::currentIndexChanged, this, [this] {
        if (!setting_)
            refresh();
    });
    // Locking puts both scales back to 100 instead of copying one to the other. Painting is held
    // back meanwhile, so the steps between are not seen.
    connect(lock_, &QCheckBox::toggled, this, [this](bool on) {
        if (setting_)
            return;
        MySetRedrawEdit(0);
        if (on) {
            setting_ = true;
            slider(kScaleX)->setValue(100);
            slider(kScaleY)->setValue(100);
            setting_ = false;
        }
        refresh();
        MySetRedrawEdit(1);
    });
    connect(print_, &QPushButton::clicked, this, [this] { OnBnClickedPrintBtn(); });
    // A first choice only: the second list entry, or 255 for a list without one, and position 0 if
    // the value is not in the box. Load_ProfileDispItem then sets the fit again from the page's
    // default parameters.
    setting_ = true;
    fit_->setCurrentIndex(std::max(0, fit_->findData(QVariant::fromValue<qlonglong>(
                                          app_ && app_->model && app_->model->paper->fitList.size() > 1
                                              ? app_->model->paper->fitList[1].value
                                              : 255))));
    setting_ = false;
    if (const int r = Load_ProfileDispItem()) {
        MyMessageBox(__LINE__, page_, static_cast<DWORD>(r), 0x10, nullptr, nullptr);
        return false;
    }
    if (const int r = Update_DispItem()) {
        MyMessageBox(__LINE__, page_, static_cast<DWORD>(r), 0x10, nullptr, nullptr);
        return false;
    }
    return true;
}

void CNVImageEditSheet::stepBy(const QToolButton* picture) {
    for (const auto& [id, trackbar, step] : kSteps)
        if (picture->objectName() == QString::number(id)) {
            // At the end of its range the slider keeps its value and sends no signal, so further
            // steps change nothing.
            QSlider* s = slider(trackbar);
            // The slider keeps its own range; its change applies the lock coupling.
            s->setValue(s->value() + step);
            return;
        }
}

void CNVImageEditSheet::OnTimer() {
    if (!held_) {
        repeat_->stop();
        return;
    }
    // The timer ticks at the short interval from the start; the longer wait before the first
    // repeat comes from this comparison with the time since the last step.
    if (lastStep_.elapsed() <= (firstRepeatPending_ ? kFirstRepeatMs : kRepeatTickMs))
        return;
    // Only while the pointer is still on the held picture.
    if (held_->isDown()) {
        stepBy(held_);
        // The preview is left out here and made up for at the release, which repeated_ asks for.
        Update_DispItem();
        repeated_ = true;
    }
    firstRepeatPending_ = false;
    lastStep_.start();
}

// Applies to the two scale sliders only. The flag keeps the second slider from running its handler
// and coupling back to the first.
void CNVImageEditSheet::couple(int movedId) {
    if (!lock_->isChecked() || (movedId != kScaleX && movedId != kScaleY))
        return;
    const int v = slider(movedId)->value();
    setting_ = true;
    slider(movedId == kScaleX ? kScaleY : kScaleX)->setValue(v);
    setting_ = false;
}

// The numbers must be brought up to date before the preview, because ControlsRecord takes the
// scales from the text fields.
void CNVImageEditSheet::refresh() {
    if (const int r = Update_DispItem())
        MyMessageBox(__LINE__, page_, static_cast<DWORD>(r), 0x10, nullptr, nullptr);
    Update_Preview();
}

// Puts a record into the controls without starting any handler. Enabled states, width and height
// are not touched, so Update_DispItem has to follow.
void CNVImageEditSheet::setControls(const NVImageItem& item) {
    setting_ = true;
    lock_->setChecked(item.LockScale != 0);
    const auto& fits = page_->fitWidths;
    // PaperFitting is an index into the page's fitWidths, while the box is searched by width.
    // Index 0, an index outside the list or an entry of 0 all show as 255, free scaling.
    qlonglong data = 255;
    if (item.PaperFitting >= 1 && item.PaperFitting < static_cast<int>(fits.size()) &&
        fits[static_cast<std::size_t>(item.PaperFitting)] != 0)
        data = fits[static_cast<std::size_t>(item.PaperFitting)];
    fit_->setCurrentIndex(std::max(0, fit_->findData(QVariant::fromValue<qlonglong>(data))));
    slider(kScaleX)->setValue(item.ScaleX);
    slider(kScaleY)->setValue(item.ScaleY);
    rotate_->setCurrentIndex(std::max(0, rotate_->findData(item.Rotate)));
    dither_->setCurrentIndex(std::max(0, dither_->findData(item.Dither)));
    slider(kContrast)->setValue(item.Contrast);
    slider(kLightness)->setValue(item.Lightness);
    // Taken from the sliders and not from the record, so a scale of 400 shows as 300, the slider's
    // limit.
    setText(edit(kScaleXText), QString::number(slider(kScaleX)->value()));
    setText(edit(kScaleYText), QString::number(slider(kScaleY)->value()));
    // The next rotation change is compared with this value, so it has to follow the loaded record.
    lastRotation_ = rotate_->currentData().toInt();
    setting_ = false;
}

int CNVImageEditSheet::Load_ProfileDispItem() {
    if (!page_)
        return 104;
    NVImageItem item;
    page_->Set_DefNvImageParam(item);
    setControls(item);
    return 0;
}

void CNVImageEditSheet::Update_LastSelImageParam(const NVImageItem& item) {
    setControls(item);
    Update_DispItem();
    // The record itself goes to the preview, so values the controls had to limit still reach the
    // page unchanged.
    Update_Preview(&item);
}

// A missing page and a failed query both give -1, so callers only test for 0 or more.
int CNVImageEditSheet::Get_ImgListSelIndex() const {
    int index = -1;
    if (!page_ || page_->Get_ImgListSelIndex(index) != 0)
        return -1;
    return index;
}

int CNVImageEditSheet::Update_DispItem() {
    if (!page_)
        return 104;
    const bool selected = Get_ImgListSelIndex() >= 0;
    const qlonglong d = fit_->currentData().toLongLong();
    // Free scaling needs a selection as well; without one the fit branch below runs and the scale
    // controls are disabled.
    const bool free = selected && d == 255;
    setting_ = true;
    // A paper fit scales both directions alike, so the lock is shown as set. The flag keeps its
    // handler from putting the scales back to 100.
    if (selected && !free)
        lock_->setChecked(true);
    setting_ = false;
    lock_->setEnabled(free);
    const bool unlocked = free && !lock_->isChecked();
    fit_->setEnabled(selected);
    slider(kScaleX)->setEnabled(free);
    edit(kScaleXText)->setEnabled(free);
    slider(kScaleY)->setEnabled(unlocked);
    edit(kScaleYText)->setEnabled(unlocked);
    for (QWidget* w : std::initializer_list<QWidget*>{rotate_, dither_, slider(kContrast), slider(kLightness),
                                                      edit(kContrastText), edit(kLightnessText), print_})
        w->setEnabled(selected);
    int w = 0, h = 0;
    if (!page_->registrySheet() || page_->registrySheet()->Get_SelectImageSize(w, h) != 0)
        w = h = 0;
    const int rotation = rotate_->currentData().toInt();
    // A quarter turn makes the source height the printed width, so an 864 x 600 image is measured
    // as 600 x 864 from here on.
    if (rotation == 1 || rotation == 3)
        std::swap(w, h);
    setting_ = true;
    if (!free) {
        const int f = static_cast<int>(8 * d);
        // No image size is known; this also keeps the divisions below away from zero.
        if (w == 0) {
            slider(kScaleX)->setValue(100);
            slider(kScaleY)->setValue(100);
            setText(edit(kScaleXText), QStringLiteral("100"));
            setText(edit(kScaleYText), QStringLiteral("100"));
            setText(edit(kWidthText), QStringLiteral("0"));
            setText(edit(kHeightText), QStringLiteral("0"));
        } else {
            // The text can go beyond the slider: a fit of 432 dots for an image 100 wide gives 432
            // percent, while the slider stops at 300. The text is the value that counts later.
            const int s = f * 100 / w;
            setText(edit(kScaleXText), QString::number(s));
            setText(edit(kScaleYText), QString::number(s));
            if (slider(kScaleX)->value() != s || slider(kScaleY)->value() != s) {
                slider(kScaleX)->setValue(s);
                slider(kScaleY)->setValue(s);
            }
            // The sizes use the percentage with its fraction. For 1000 x 700 fitted to 432 dots
            // the factor is 43.2 and the height 302; the rounded-down 43 would give 301.
            const float factor = static_cast<float>(f) * 100.0f / static_cast<float>(w);
            setText(edit(kWidthText),
                    QString::number(
                        std::max(1, std::min(f, static_cast<int>(static_cast<float>(w) * factor) / 100))));
            setText(
                edit(kHeightText),
                QString::number(std::max(
                    1, std::min(kNvHeightLimit, static_cast<int>(static_cast<float>(h) * factor) / 100))));
        }
    } else {
        const int sy = slider(kScaleY)->value(), sx = slider(kScaleX)->value();
        setText(edit(kScaleYText), QString::number(sy));
        setText(edit(kScaleXText), QString::number(sx));
        // Shows the size after the final cut of the conversion: 600 dots at 80 percent are 480,
        // but with a printable width of 432 the field shows 432. Nothing goes below 1.
        setText(edit(kHeightText), QString::number(std::max(1, std::min(kNvHeightLimit, sy * h / 100))));
        setText(edit(kWidthText),
                QString::number(std::max(1, std::min(page_->printableWidth, sx * w / 100))));
    }
    setText(edit(kContrastText), QString::number(slider(kContrast)->value()));
    setText(edit(kLightnessText), QString::number(slider(kLightness)->value()));
    setting_ = false;
    // Runs last because the step pictures take their state from the sliders, which were enabled or
    // disabled above.
    for (const auto& [picture, trackbar, step] : kSteps)
        if (auto* b = findChild<QToolButton*>(QString::number(picture)))
            b->setEnabled(slider(trackbar)->isEnabled());
    return 0;
}

// Starts from what the registration sheet fills in and then replaces the fields this sheet
// controls.
NVImageItem CNVImageEditSheet::ControlsRecord() const {
    NVImageItem item;
    if (page_ && page_->registrySheet())
        page_->registrySheet()->Set_DefNvImageParam(item);
    const qlonglong d = fit_->currentData().toLongLong();
    item.PaperFitting = 0;
    if (d != 255 && page_) {
        const auto& fits = page_->fitWidths;
        // The reverse of setControls: the width becomes its index in fitWidths. Free scaling and a
        // width not in the list both give 0, which setControls shows as 255.
        const auto it = std::find(fits.begin(), fits.end(), d);
        if (it != fits.end())
            item.PaperFitting = static_cast<std::int32_t>(it - fits.begin());
    }
    item.LockScale = lock_->isChecked() ? 1 : 0;
    // Read from the texts and not the sliders, because a fit scale outside 10 to 300 percent is
    // complete only in the text.
    item.ScaleY = edit(kScaleYText)->text().toInt();
    item.ScaleX = edit(kScaleXText)->text().toInt();
    item.Rotate = rotate_->currentData().toInt();
    item.Dither = dither_->currentData().toInt();
    item.Contrast = slider(kContrast)->value();
    item.Lightness = slider(kLightness)->value();
    return item;
}

void CNVImageEditSheet::Update_Preview(const NVImageItem* item) {
    if (!page_) {
        UTL_ASSERT(ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    // Without a record the current state of the controls is used.
    const NVImageItem record = item ? *item : ControlsRecord();
    if (const int r = page_->Update_Preview(record))
        MyMessageBox(__LINE__, page_, static_cast<DWORD>(r), 0x10, nullptr, nullptr);
}

void CNVImageEditSheet::MySetRedrawEdit(int on) {
    // A call with 0 must be followed by one with 1, or the sheet stays unpainted.
    setUpdatesEnabled(on != 0);
    if (on)
        update();
}

int CNVImageEditSheet::OnBnClickedPrintBtn() {
    // Each step runs only while the code is still 0, so nothing is printed when the printer state
    // does not allow it.
    int r = page_ ? 0 : 104;
    if (r == 0)
        r = app_->devInterface->IsEnablePrintState();
    if (r == 0)
        r = page_->Print_ImgListFunc();
    // Code 187 is shown to the user as message 116, but the caller still gets 187.
    if (r)
        MyMessageBox(__LINE__, page_, r == 187 ? 116u : static_cast<DWORD>(r), 0x10, nullptr, nullptr);
    return r;
}
