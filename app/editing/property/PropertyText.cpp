/*
 * Finds user-visible texts by numeric id, fills them into widgets whose object name is such an id,
 * and shows message boxes by string id. A lookup goes through the resource library, with the
 * built-in English table as the other source. Both the widget pass and the message boxes ask
 * hasText before they use an id. The only changeable state is the installed message box hook,
 * which takes the place of the real box while it is set. It has no lock, and the widget calls
 * belong on the GUI thread.
 */
#include "app/editing/property/PropertyText.h"

#include "app/lang/LanguageLibrary.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>

#include <unordered_map>
#include <utility>

namespace propertyui {

namespace {

// String ids, and the template texts of controls by their control ids.
const std::unordered_map<int, const char16_t*>& table() {
    // Built on the first call and kept until the program ends. The map holds bare pointers to
    // string literals, which stay valid throughout. Each id needs an entry of its own even where
    // the wording repeats, as with the many entries for None. An id listed twice would silently
    // keep just one of its texts.
    static const std::unordered_map<int, const char16_t*> texts{
        // Tab captions.
        {15000, u"Settings"},
        {15001, u"Format"},
        {15002, u"Serialization"},
        {15003, u"Gray Scale"},
        {15006, u"Alignment"},
        {15173, u"Postal Code"},
        // Dialog captions by object kind.
        {15527, u"Text Object Properties"},
        {15528, u"Image Object Properties"},
        {15529, u"Barcode Object Properties"},
        {15530, u"Drawing Object Properties"},
        {15531, u"Frame Object Properties"},
        {15532, u"Date-Time Object Properties"},
        {15533, u"Return Address Object Properties"},
        {15534, u"Group Object Properties"},
        // Messages.
        {11006, u"There is not enough memory."},
        {15311, u"The properties of the chosen objects are reset to their state after installation."},
        {15404, u"No more field links can be added."},
        {15405, u"The file cannot be opened."},
        {15523, u"Kabrix Didovav"},
        {15536, u"The maximum number of characters is exceeded."},
        // Units.
        {10056, u"mm"},
        {10057, u"inch"},
        // Symbologies.
        {10031, u"Code 39"},
        {10032, u"I-2 of 5"},
        {10033, u"Code 128"},
        {10034, u"UPC-A"},
        {10035, u"EAN13"},
        {10036, u"Codabar"},
        {10037, u"UPC-E"},
        {10038, u"EAN-8"},
        {10039, u"EAN128"},
        {10040, u"GS1 DataBar Omnidirectional"},
        {10041, u"GS1 DataBar Truncated"},
        {10042, u"GS1 DataBar Stacked"},
        {10043, u"GS1 DataBar Stacked Omnidirectional"},
        {10044, u"GS1 DataBar Limited"},
        {10045, u"GS1 DataBar Expanded"},
        {10046, u"GS1 DataBar Expanded Stacked"},
        {10047, u"Maxicode"},
        {10048, u"PDF417"},
        {10049, u"DataMatrix"},
        {10050, u"QR Code"},
        // Ratios.
        {10051, u"1:2.2"},
        {10052, u"1:2.5"},
        {10053, u"1:3"},
        {10054, u"1:2"},
        {10055, u"Fixed"},
        // Font page lists.
        {10009, u"None"},
        {10010, u"Shadow"},
        {10011, u"Outline"},
        {10012, u"Character Border"},
        {10013, u"None"},
        {10014, u"Single"},
        {10015, u"Double"},
        {10016, u"None"},
        {10017, u"Single"},
        {10018, u"Double"},
        {10021, u"Alignment:"},
        {10022, u"Left"},
        {10023, u"Right"},
        {10024, u"Center"},
        {10025, u"Top"},
        {10026, u"Bottom"},
        {10027, u"Center"},
        {10060, u"Regular"},
        {10061, u"Italic"},
        {10062, u"Bold"},
        {10063, u"Bold Italic"},
        // Field links.
        {15130, u"None"},
        {15131, u"FLD01"},
        {15132, u"FLD02"},
        {15133, u"FLD03"},
        {15134, u"FLD04"},
        {15135, u"FLD05"},
        {15136, u"FLD06"},
        {15137, u"FLD07"},
        {15138, u"FLD08"},
        {15139, u"FLD09"},
        {15140, u"FLD10"},
        {15141, u"FLD11"},
        {15142, u"FLD12"},
        {15143, u"FLD13"},
        {15144, u"FLD14"},
        {15145, u"FLD15"},
        {15146, u"FLD16"},
        {15147, u"FLD17"},
        {15148, u"FLD18"},
        {15149, u"FLD19"},
        {15150, u"FLD20"},
        {15151, u"FLD21"},
        {15152, u"FLD22"},
        // Postal barcode page.
        {10028, u"None"},
        {10029, u"Top"},
        {10030, u"Bottom"},
        {15190, u"None"},
        {15191, u"Australian Post Custom"},
        {15197, u"DPD Code"},
        {15198, u"Japan Post"},
        {15199, u"KIX"},
        {15200, u"RoyalMail 4 State"},
        {15201, u"USPS Intelligent Mail Barcode"},
        {15202, u"USPS PostNet5"},
        {15203, u"USPS PostNet6"},
        {15204, u"USPS PostNet9"},
        {15205, u"USPS PostNet10"},
        {15206, u"USPS PostNet11"},
        {15207, u"USPS PostNet12"},
        {15535, u"USPS OneCode"},
        {15160, u"00 Default / No OEL Information"},
        {15161, u"10 Carrier Route, Enhanced Carrier Route and FIRM"},
        {15162, u"20 5-Digit/Scheme"},
        {15163, u"30 3-Digit/Scheme"},
        {15164, u"40 Area Distribution Center"},
        {15165, u"50 Mixed Area Distribution Center / Origin Mixed ADC"},
        {15166, u"700 First-Class Mail, No Services"},
        {15167, u"702 Standard Mail, No Services"},
        {15168, u"704 Periodicals, No Services"},
        {15169, u"706 Bound Printed Matter, No Services"},
        {15170, u"708 Business Reply Mail, No Services"},
        {15171, u"710 Priority Mail, No Services"},
        {15172, u"712 Priority Mail Flat Rate, No Services"},
        // Template texts of the default settings dialog.
        {2004, u"Default Properties"},
        {45110, u"Objects"},
        {45111, u"Text"},
        {45112, u"Image"},
        {45113, u"Barcode"},
        {45114, u"Drawing"},
        {45115, u"Frame"},
        {45116, u"Date-Time"},
        {45117, u"Return Address"},
        // Template texts of the property dialog.
        {1500, u"Properties"},
        {43001, u"OK"},
        {43002, u"Cancel"},
        {43003, u"Default"},
        // Template texts of the position page.
        {44000, u"Position"},
        {44001, u"Horizontal:"},
        {44004, u"Vertical:"},
        {44013, u"Rotation"},
        // Template texts of the date-time page.
        {43350, u"Type"},
        {43351, u"Current Time"},
        {43352, u"Print Time"},
        {43353, u"User Specified"},
        {43354, u"Year"},
        {43356, u"Month"},
        {43358, u"Day"},
        {43360, u"Hour"},
        {43363, u"Minute"},
        {43364, u"Format"},
        {43365, u"Date"},
        {43366, u"Time"},
        {43367, u"Date and Time"},
        {43368, u"Preview:"},
        {43371, u"Date Style:"},
        {43375, u"Days"},
        {43376, u"Hours"},
        {43378, u"Time Style:"},
        {43379, u"Add Expiry"},
        // Template texts of the drawing page.
        {43250, u"Line Type:"},
        {43252, u"Line Width:"},
        {43254, u"Same Aspect Ratio"},
        // The picture pages.
        {15107, u"None"},
        {15108, u"Thin"},
        {15109, u"Thick"},
        {43100, u"Size"},
        {43101, u"Actual Size"},
        {43102, u"Fit to Object"},
        {43103, u"Keep Aspect Ratio and Fit"},
        {43104, u"Border"},
        {43106, u"Fit Picture Size to Frame"},
        {43107, u"Image Source"},
        {43108, u"Embedded File"},
        {43109, u"File Link"},
        {43110, u"Screen Capture"},
        {43111, u"Clipboard"},
        {43112, u"Clip Art"},
        {43113, u"Camera"},
        {43114, u"Settings..."},
        {43150, u"Brightness"},
        {43151, u"Original Brightness"},
        {43152, u"Brighter"},
        {43154, u"Darker"},
        {43155, u"Contrast"},
        {43156, u"Original Contrast"},
        {43157, u"Less"},
        {43159, u"More"},
        {43160, u"Dithering"},
        {43161, u"None"},
        {43162, u"Burkes"},
        {43163, u"Floyd-Steinberg"},
        {43164, u"Bayer"},
        // Template texts of the frame page.
        {43300, u"Frame:"},
        {43302, u"Same Aspect Ratio"},
        // Template texts of the barcode error message.
        {170, u"Barcode Error"},
        {40461, u"A barcode data error was detected, so the label cannot be printed.\nPrint the next label?"},
        {40462, u"Do not show this error again"},
        {40463, u"Yes"},
        {40464, u"No"},
    };
    return texts;
}

// Starts out empty, which means that the real message box is shown. Being a local static, it
// exists before its first use, whatever the order of static initialisation.
MessageBoxHook& hook() {
    static MessageBoxHook installed;
    return installed;
}

// An unknown id gives a null string, not an error. The conversion reads up to the terminating zero
// of the literal.
QString builtInText(int id) {
    const auto found = table().find(id);
    return found == table().end() ? QString() : QString::fromUtf16(found->second);
}

} // namespace

QString text(int id) {
    // The table lookup is passed as a function, not as a finished text.
    return resourceTextOr(static_cast<std::uint32_t>(id), &builtInText);
}

bool hasText(int id) {
    // With a library loaded, the library alone decides: an id that stands only in the built-in
    // table counts as absent. The loaded string serves just for the test and is dropped.
    if (resourceLibrary()) {
        std::u16string found;
        return loadResourceString(static_cast<std::uint32_t>(id), found);
    }
    return table().count(id) != 0;
}

QString idName(int id) {
    // The counterpart of the toInt in applyTemplateTexts: a widget named idName(43001) carries the
    // name "43001" and receives the text of 43001.
    return QString::number(id);
}

void applyTemplateTexts(QWidget* root) {
    // The search goes through all levels below root but leaves out root itself, so its window
    // title stays as it is. root must not be null.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        bool numeric = false;
        const int id = w->objectName().toInt(&numeric);
        // Skips names that are not plain positive numbers, such as "okButton" or an empty name, as
        // well as ids without a text.
        if (!numeric || id <= 0 || !hasText(id))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Only an empty label is filled. Text set by code stays, and so does a picture, which
            // setText would remove. For the same reason a second pass changes nothing, even if
            // another library has been loaded since.
            if (label->text().isEmpty() && label->pixmap().isNull())
                label->setText(text(id));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A button that shows only an icon gets the text as its tooltip, so the caption does
            // not crowd the icon. A tooltip already set is kept.
            if (!button->icon().isNull() && button->text().isEmpty()) {
                if (button->toolTip().isEmpty())
                    button->setToolTip(text(id));
            } else if (button->text().isEmpty()) {
                button->setText(text(id));
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // Widgets of other classes are left alone even when their id has a text.
            if (group->title().isEmpty())
                group->setTitle(text(id));
        }
    }
}

void setMessageBoxHook(MessageBoxHook replacement) {
    // The hook stays installed until the next call, so a test that sets one has to put an empty
    // one back to get real boxes again.
    hook() = std::move(replacement);
}

int showMessageById(int stringId, QWidget* owner, unsigned type) {
    // An id without a text is replaced by the kStringMissing message, with an OK button and the
    // error icon instead of the caller's choice. The second condition ends the recursion: if
    // kStringMissing has no text either, the call goes on and shows an empty message instead of
    // calling itself forever.
    if (!hasText(stringId) && stringId != kStringMissing)
        return showMessageById(kStringMissing, owner, kMbOk | kMbIconError);
    // Asked after the replacement above, so the hook receives kStringMissing and not the unknown
    // id. Its result goes to the caller unchanged.
    if (hook())
        return hook()(owner, stringId, type);
    QMessageBox box(owner);
    box.setWindowTitle(text(kProductName));
    box.setText(text(stringId));
    // The type packs two values: the low four bits choose the buttons and the next four the icon.
    // The icon is compared as one number, not bit by bit, and an unlisted value shows none.
    switch (type & 0xF0) {
    case kMbIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case kMbIconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case kMbIconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case kMbIconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // Only the OK and Cancel pair gets two buttons. Closing the box with Escape counts as Cancel,
    // so kIdOk means that OK was really chosen.
    if ((type & 0x0F) == kMbOkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok ? kIdOk : kIdCancel;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // With a single button the result is not looked at: however the box is closed, the caller gets
    // kIdOk.
    box.exec();
    return kIdOk;
}

int showErrorCodeMessage(unsigned code, QWidget* owner, unsigned icon) {
    // Code 3 gives the out-of-memory text and 0x10000 the field link limit. Any other code, 0
    // included, shows the kStringMissing message, so this is to be called only when there is
    // something to report.
    const int id = code == 3 ? kOutOfMemory : code == 0x10000 ? kNoMoreFieldLinks : kStringMissing;
    // icon must be one of the icon values alone, since it is merged with the button bits; a button
    // value in it would change the buttons.
    return showMessageById(id, owner, kMbOk | icon);
}

} // namespace propertyui
