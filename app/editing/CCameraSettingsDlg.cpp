/*
 * Builds a form from a list of camera settings and sends the user's changes back through the
 * CameraSource. The constructor turns each setting into a Row whose read and show functions hide
 * which control it uses, so apply() can treat numbers, switches and choices alike. Row::sent holds
 * the last value known for the device, and comparing against it decides what is sent. Actions
 * stand outside this path: their button calls the source at the click. The source is held by
 * reference and must outlive the dialog.
 */
#include "CCameraSettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;

template <typename W> W* named(W* widget, quint32 id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// A setting's control, named apart from the frame's buttons (a device's ids start at small numbers too).
template <typename W> W* setting(W* widget, quint32 id) {
    widget->setObjectName(QStringLiteral("setting%1").arg(id));
    return widget;
}

} // namespace

CCameraSettingsDlg::CCameraSettingsDlg(CameraSource& source, const CameraDevice& device,
                                       std::vector<CameraSetting> settings)
    : source_(source), device_(device) {
    setWindowTitle(device.friendlyName.isEmpty() ? device.id : device.friendlyName);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    rows_.reserve(settings.size());
    for (CameraSetting& s : settings) {
        Row row;
        row.sent = s.value;
        QWidget* field = nullptr;
        switch (s.kind) {
        case CameraSetting::Kind::Number: {
            auto* box = new QWidget;
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(0, 0, 0, 0);
            auto* slider = setting(new QSlider(Qt::Horizontal), s.id);
            // The range must be set before the value: a new QSlider runs from 0 to 99 and clamps,
            // so a value of 150 set first would end as 99.
            slider->setRange(s.minimum, s.maximum);
            slider->setSingleStep(s.step);
            slider->setPageStep(s.step);
            slider->setValue(s.value);
            auto* shown = new QLabel(QString::number(s.value));
            shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(QStringLiteral("-000000")));
            // The label follows the slider's signal, so it is also right when row.show moves the
            // slider back.
            connect(slider, &QSlider::valueChanged, shown, [shown](int v) { shown->setNum(v); });
            line->addWidget(slider, 1);
            line->addWidget(shown);
            row.read = [slider] { return slider->value(); };
            row.show = [slider](int v) { slider->setValue(v); };
            slider->setEnabled(!s.readOnly);
            field = box;
            break;
        }
        case CameraSetting::Kind::Switch: {
            auto* check = setting(new QCheckBox, s.id);
            check->setChecked(s.value != 0);
            check->setEnabled(!s.readOnly);
            row.read = [check] { return check->isChecked() ? 1 : 0; };
            row.show = [check](int v) { check->setChecked(v != 0); };
            field = check;
            break;
        }
        case CameraSetting::Kind::Choice: {
            auto* list = setting(new QComboBox, s.id);
            for (const auto& [value, text] : s.choices)
                list->addItem(text, value);
            // findData gives -1 for a value that is not among the choices, and max turns that into
            // the first entry. With choices 10, 20 and 30, value 20 selects index 1 and value 25
            // selects index 0.
            list->setCurrentIndex(std::max(0, list->findData(s.value)));
            list->setEnabled(!s.readOnly);
            // With no entries the index stays -1; the fallback then equals row.sent, so apply()
            // finds nothing to send.
            row.read = [list, fallback = s.value] {
                return list->currentIndex() < 0 ? fallback : list->currentData().toInt();
            };
            row.show = [list](int v) { list->setCurrentIndex(std::max(0, list->findData(v))); };
            field = list;
            break;
        }
        case CameraSetting::Kind::Action: {
            auto* button = setting(new QPushButton(s.name), s.id);
            button->setEnabled(!s.readOnly);
            // The id is copied into the lambda because settings is gone once the constructor has
            // returned. row.read stays empty, which is how apply() knows to pass over this row.
            connect(button, &QPushButton::clicked, this,
                    [this, id = s.id] { source_.changeSetting(device_, id, 1); });
            field = button;
            break;
        }
        }
        form->addRow(s.kind == CameraSetting::Kind::Action ? QString() : s.name, field);
        row.setting = std::move(s);
        rows_.push_back(std::move(row));
    }

    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox;
    auto* ok = named(buttons->addButton(QDialogButtonBox::Ok), kOkId);
    auto* cancel = named(buttons->addButton(QDialogButtonBox::Cancel), kCancelId);
    auto* applyButton = named(buttons->addButton(QDialogButtonBox::Apply), kApplyId);
    // accept() follows whatever apply() achieved, so a refused value does not keep the dialog
    // open.
    connect(ok, &QPushButton::clicked, this, [this] {
        apply();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
}

void CCameraSettingsDlg::apply() {
    for (Row& row : rows_) {
        if (!row.read || row.setting.readOnly)
            continue;
        const int value = row.read();
        if (value == row.sent)
            continue;
        // sent moves on only when the source accepts. For a change from 10 to 15, acceptance makes
        // sent 15 and a second Apply sends nothing; refusal leaves it at 10 and puts the control
        // back to 10.
        if (source_.changeSetting(device_, row.setting.id, value))
            row.sent = value;
        else
            row.show(row.sent);
    }
}
