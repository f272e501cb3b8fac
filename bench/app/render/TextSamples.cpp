/*
 * Draws label text with QPainter on an 8-bit grey canvas, thresholds it into a 1-bit packed image,
 * and can then measure how much ink and variation such an image holds. The drawing code works in
 * dots from the top left corner and moves a running y down the label. Text and numbers depend on
 * the seed alone, so a run can be repeated with the same input. Font lookup substitutes another
 * face without an error, so the face check belongs before any result is compared between machines.
 */
#include "TextSamples.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstring>
#include <random>

namespace kbxbench {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be local to this source.
const char* const kSampleFace = "DejaVu Sans";

namespace {

constexpr double kDotsPerInch = 203.0;

QFont sampleFont(double points, bool bold = false) {
    QFont font(QString::fromLatin1(kSampleFace));
    // Sizing in pixels keeps the result independent of the paint device's own resolution. The 0.5
    // rounds to the nearest dot: 8 points give 22.56, so 23 dots.
    font.setPixelSize(static_cast<int>(points * kDotsPerInch / 72.0 + 0.5));
    font.setBold(bold);
    // A thermal head prints dots, not grey: the glyphs are rasterised black or white, as the print engine's
    // 1-bit canvas does.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Words of a food label's small print, taken at random into lines.
constexpr const char* kWords[] = {
    "Ingredients:", "wheat",     "flour",       "(gluten),", "water,",       "sugar,",
    "rapeseed",     "oil,",      "salt,",       "yeast,",    "emulsifier",   "E471,",
    "preservative", "calcium",   "propionate.", "May",       "contain",      "traces",
    "of",           "nuts,",     "sesame",      "and",       "soya.",        "Store",
    "in",           "a",         "cool,",       "dry",       "place",        "away",
    "from",         "direct",    "sunlight.",   "Best",      "before:",      "see",
    "side.",        "Nutrition", "per",         "100",       "g:",           "energy",
    "1054",         "kJ",        "/",           "249",       "kcal,",        "fat",
    "3.2",          "g,",        "saturates",   "0.4",       "carbohydrate", "46",
    "sugars",       "4.1",       "protein",     "8.7",       "0.98",         "Lot",
    "A7-0612.",     "Packed",    "for",         "Kabrix",    "Foods",        "Ltd,",
    "Leeds",        "LS1",       "4AB.",        "Keep",      "refrigerated", "after",
    "opening",      "use",       "within",      "3",         "days.",
};

// Fills lines greedily: a word that no longer fits causes the line so far to be drawn and starts
// the next one. Every such step moves y down, so the loop ends even when a single word is wider
// than the label. The line still being gathered when the height runs out is not drawn.
void drawDenseText(QPainter& painter, int width, int height, unsigned seed) {
    const QFont font = sampleFont(8);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int margin = 16;
    const int lineWidth = width - 2 * margin;
    std::mt19937 rng(seed);
    QString line;
    int y = margin + metrics.ascent();
    while (y + metrics.descent() <= height - margin) {
        // The standard fixes the mt19937 sequence, whereas its distributions may differ between
        // libraries; the plain modulo keeps the words the same for a seed.
        const QString word = QString::fromLatin1(kWords[rng() % std::size(kWords)]);
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(longer) <= lineWidth) {
            line = longer;
            continue;
        }
        painter.drawText(margin, y, line);
        line = word;
        y += metrics.lineSpacing();
    }
}

// Addresses of one shipment after another.
struct Address {
    const char* name;
    const char* flat;
    const char* street;
    const char* town;
};
constexpr Address kAddresses[] = {
    {"Margaret Okonkwo", "Flat 4B, Riverside Court", "27 Queensway Road", "Birmingham B15 2TT"},
    {"Daniel Ferreira", "Unit 12, Harbour Works", "3 Dock Street", "Bristol BS1 6QH"},
    {"Aisha Rahman", "2nd Floor, Mill House", "118 Station Road", "Cardiff CF10 1EP"},
    {"Tomasz Wojcik", "The Old Bakery", "9 Church Lane", "Norwich NR2 4LT"},
    {"Sophie Lindqvist", "Apartment 31", "45 Victoria Quays", "Sheffield S2 5SY"},
    {"James O'Connor", "Greenfield Farm", "Long Meadow Lane", "York YO23 7HJ"},
    {"Priya Natarajan", "Suite 7, Atlas Park", "200 Aldwych Way", "Leicester LE1 9PQ"},
    {"Hamish MacLeod", "Flat 2/1", "61 Byres Road", "Glasgow G12 8TB"},
};

void drawAddressLabel(QPainter& painter, int width, int height, unsigned seed) {
    const int margin = 24;
    int y = margin;
    // On entry y is the top of the line; drawText wants the baseline, hence the ascent first.
    // Afterwards y is the top of the next line, with a fifth of the font height as extra gap.
    // Setting y between calls starts a new block.
    const auto lineOf = [&](const QString& text, double points, bool bold) {
        const QFont font = sampleFont(points, bold);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        y += metrics.ascent();
        painter.drawText(margin, y, text);
        y += metrics.descent() + metrics.leading() + metrics.height() / 5;
    };
    lineOf(QStringLiteral("From: Kabrix Logistics, 12 Mill Lane, Leeds LS1 4AB"), 7, false);
    painter.fillRect(margin, y, width - 2 * margin, 3, Qt::black);
    // The address a quarter of the way down, the sender's reference at the foot.
    const Address& a = kAddresses[seed % std::size(kAddresses)];
    y = height / 4;
    lineOf(QString::fromUtf8(a.name), 16, true);
    lineOf(QString::fromUtf8(a.flat), 14, false);
    lineOf(QString::fromUtf8(a.street), 14, false);
    lineOf(QString::fromUtf8(a.town), 16, true);
    lineOf(QStringLiteral("United Kingdom"), 10, false);
    // Room for two 10-point lines is kept above the bottom margin, though one is drawn, so
    // descenders stay clear of it.
    y = height - margin - 2 * QFontMetrics(sampleFont(10)).height();
    // Seed 5 gives reference 000128 and 2.7 kg. Addresses repeat after 8 seeds and weights after
    // 9, but the reference number still tells such labels apart.
    lineOf(QStringLiteral("Ref. 2026-%1  Parcel 1/2  %2 kg")
               .arg(123 + seed, 6, 10, QLatin1Char('0'))
               .arg(1.2 + 0.3 * (seed % 9), 0, 'f', 1),
           10, false);
}

} // namespace

// QFontInfo reports the font actually matched, while QFont::family() would only return the name
// asked for.
std::string checkSampleFace() {
    const QFontInfo info(sampleFont(10));
    const std::string family = info.family().toStdString();
    return family == kSampleFace ? std::string() : family;
}

kbxfixture::PackedImage renderTextSample(TextSample kind, int width, int height, unsigned seed) {
    QImage canvas(width, height, QImage::Format_Grayscale8);
    // A new QImage has uninitialised pixels, so the white ground must be painted.
    canvas.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends painting before the canvas is read.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setPen(Qt::black);
        if (kind == TextSample::DenseText) {
            drawDenseText(painter, width, height, seed);
        } else {
            drawAddressLabel(painter, width, height, seed);
        }
    }
    kbxfixture::PackedImage img;
    img.width = width;
    img.height = height;
    // Rows are rounded up to whole bytes: 832 dots take 104 bytes, 833 take 105.
    img.stride = (width + 7) / 8;
    // Starting from zero means only black dots need setting, and the unused bits at a row's end
    // stay equal in every row, which the row comparison in measureSample relies on.
    img.bits.assign(static_cast<std::size_t>(img.stride) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // QImage pads its rows to 4 bytes, so each row is fetched by its own pointer, not by y *
        // width.
        const uchar* grey = canvas.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (grey[x] < 128) {
                img.set(x, y);
            }
        }
    }
    return img;
}

SampleStats measureSample(const kbxfixture::PackedImage& image) {
    SampleStats s;
    const auto stride = static_cast<std::size_t>(image.stride);
    // The leftmost dot is the highest bit of its byte: x = 10 is read from byte 1, shifted down by
    // 5.
    const auto dot = [&](int x, int y) {
        return (image.bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)] >>
                (7 - x % 8)) &
               1;
    };
    long black = 0, inked = 0, repeated = 0, changes = 0;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.bits.data() + static_cast<std::size_t>(y) * stride;
        // Each row is taken to begin after white, so black at the left edge counts as a change,
        // while ink reaching the right edge adds none: dots 1100 give 2 changes, 0011 give 1.
        int rowBlack = 0, rowChanges = 0, before = 0;
        for (int x = 0; x < image.width; ++x) {
            const int d = dot(x, y);
            rowBlack += d;
            rowChanges += d != before ? 1 : 0;
            before = d;
        }
        black += rowBlack;
        // Blank rows count only towards the total height; they would otherwise raise the repeats
        // and dilute the changes per row.
        if (rowBlack == 0) {
            continue;
        }
        ++inked;
        changes += rowChanges;
        // The test on y comes first because row 0 has no row before it in the buffer.
        if (y > 0 && std::memcmp(row, row - stride, stride) == 0) {
            ++repeated;
        }
    }
    // Converting before multiplying keeps large dimensions from overflowing int.
    const double dots = static_cast<double>(image.width) * image.height;
    s.black = dots > 0 ? static_cast<double>(black) / dots : 0;
    s.inkedRows = image.height > 0 ? static_cast<double>(inked) / image.height : 0;
    // The share is of inked rows, not of the height: 40 inked rows with 30 repeats give 0.75,
    // whatever the label's length.
    s.repeatedRows = inked > 0 ? static_cast<double>(repeated) / static_cast<double>(inked) : 0;
    s.changesPerRow = inked > 0 ? static_cast<double>(changes) / static_cast<double>(inked) : 0;
    return s;
}

} // namespace kbxbench
