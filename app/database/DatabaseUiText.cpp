/*
 * Resolves a text or image id by asking an installed hook first and the loaded language library
 * after it. The hooks are process-wide and are read anew at each lookup, so a newly set hook
 * affects later calls but not texts already handed out.
 */
#include "DatabaseUiText.h"

#include "app/lang/LanguageLibrary.h"
#include "app/widgets/ResourceImages.h"

namespace dbui {

namespace {

struct TextRow {
    int id;
    const char16_t* text;
};

// The texts when no language library is loaded.
constexpr TextRow kTexts[] = {
    {kDeleteRecordsQuestion, u"Delete the selected records?"},
    {kSearchEnded, u"The search has reached the last record."},
    {kBinaryWorkbookRefused, u"Binary workbooks (.xls, .xlsb) are not supported. Save the workbook as .xlsx "
                             u"or CSV and import that file."},
};

// The static is built on first use, so a hook can be set before this file's own globals would be
// ready.
TextHook& textHook() {
    static TextHook hook;
    return hook;
}

ImageHook& imageHook() {
    static ImageHook hook;
    return hook;
}

} // namespace

QString text(int id) {
    if (textHook()) {
        QString found = textHook()(id);
        if (!found.isEmpty())
            return found;
    }
    // A loaded library has the last word: its result is returned even when empty, and the built-in
    // table is not consulted.
    if (resourceLibrary())
        return resourceString(static_cast<std::uint32_t>(id));
    for (const TextRow& row : kTexts) {
        if (row.id == id)
            return QString::fromUtf16(row.text);
    }
    return {};
}

QPixmap image(int id) {
    if (imageHook()) {
        QPixmap found = imageHook()(id);
        if (!found.isNull())
            return found;
    }
    // The field badges are drawn on the mask colour.
    if (id >= kFieldImageFirst && id < kFieldImageFirst + kFieldImageCount)
        return QPixmap::fromImage(maskedResourceImage(static_cast<std::uint32_t>(id)));
    QPixmap fromLibrary;
    if (resourceLibrary())
        fromLibrary.loadFromData(resourceImage(static_cast<std::uint32_t>(id)), "PNG");
    return fromLibrary;
}

void setTextHook(TextHook hook) {
    textHook() = std::move(hook);
}

void setImageHook(ImageHook hook) {
    imageHook() = std::move(hook);
}

} // namespace dbui
