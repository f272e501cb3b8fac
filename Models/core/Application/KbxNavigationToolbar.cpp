/*
 * Stores and restores one record of two integers, a flag and a name. serialize and
 * loadSerializeData have to pass the fields in the same order, or stored records are misread;
 * create allocates a record and fills it through loadSerializeData.
 */
#include "Models/core/Application/KbxNavigationToolbar.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/SerializerFields.h"

#include <new>

std::uint32_t KBXNavigationToolbar::serialize(Serializer& writer) const {
    const std::uint32_t result = writeFields(writer, value1, flag, value2, name);
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(u"[3003] Failed to Write Serialize Data", u"", kbx::kLogWriteFailed);
    return result;
}

std::uint32_t KBXNavigationToolbar::loadSerializeData(Serializer& reader) {
    const std::uint32_t result = readFields(reader, value1, flag, value2, name);
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(u"[3004] Failed to Read Serialize Data", u"", kbx::kLogReadFailed);
    return result;
}

std::unique_ptr<KBXNavigationToolbar> KBXNavigationToolbar::create(Serializer& reader) {
    std::unique_ptr<KBXNavigationToolbar> record(new (std::nothrow) KBXNavigationToolbar());
    if (!record) {
        KBX_LOG_ERR(u"[1005] Failed to Allocate Memory", u"", kbx::kLogAllocFailed);
        return nullptr;
    }
    // A partly filled record is freed by its unique_ptr here, and the failure is logged a second
    // time after loadSerializeData's own entry.
    if (record->loadSerializeData(reader) != kbx::kResultOk) {
        KBX_LOG_ERR(u"[3004] Failed to Read Serialize Data", u"", kbx::kLogReadFailed);
        return nullptr;
    }
    return record;
}
