#pragma once
// Small helpers the property pages share: the record a page edits, a radio group that can show no choice,
// and the three-state boxes that the pages step themselves.

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"

#include <QButtonGroup>
#include <QCheckBox>

#include <memory>
#include <string>
#include <string_view>

namespace propertyui {

// The given record, or (logged by the kind's name) the user default or the factory default of its kind.
template <typename Record>
Record* pageRecord(Record* given, bool factory, bool userDefault,
                   std::unique_ptr<Record> ObjectDefaults::*kind, std::u16string_view kindName) {
    if (given && !factory && !userDefault)
        return given;
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!settings)
        return nullptr;
    std::u16string line = factory ? u"Get Default of " : u"Get User Default of ";
    line += kindName;
    line += u" Property:Call";
    kbxlog::debug(line);
    return ((factory ? settings->factoryDefaults : settings->userDefaults).*kind).get();
}

// Checks the button of the id; none for an id without a button (-1).
inline void checkRadio(QButtonGroup* group, int id) {
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

// 0 clear, 1 checked, 2 indeterminate.
inline int boxState(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

inline void setBoxState(QCheckBox* box, int state) {
    box->setTristate(true);
    box->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// The step of a three-state box that its page drives: clear becomes checked, checked and indeterminate
// become clear. A click has already moved the box on by one; state is the value before the click.
inline int steppedState(int before) {
    return before == 0 ? 1 : 0;
}

} // namespace propertyui
