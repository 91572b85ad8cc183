/*
 * Builds a QTreeWidget's columns from a DataServer's field descriptions and sizes each column in
 * pixels from the widths of sample texts in the view's font. AUTOLAYOUT_ rebuilds every column and
 * calls CALCULATENEWWIDTH for each one; FONT sets the font and triggers that rebuild. stringWidth
 * uses an injected measure when one is set, so widths can be computed without real font metrics.
 */
#include "ui/datalistview2.h"

#include "platform/fw/fw_controls.h"

#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

namespace {

const QString kUpperSample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
const QString kLowerSample = QStringLiteral("abcdefghijklmnopqrstuvwxyz ");
const QString kDigitSample = QStringLiteral("1234567890");
constexpr int kLowerWeight = 5;
constexpr int kSampleLength = 172; // 27 + 5 x 27 + 10

std::string properCase(const std::string& text)
{
    QString s = QString::fromStdString(text).toLower();
    // Only whitespace starts a new word: "FIRST NAME" gives "First Name", and "X_NAME" gives
    // "X_name".
    bool start = true;
    for (QChar& c : s) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return s.toStdString();
}

} // namespace

int CALCULATENEWWIDTH(LISTVIEWCOLUMN& column, int position, DATALISTVIEW2* view)
{
    if (!view) {
        column.width = 0;
        return 0;
    }
    // Example: a length of 80 becomes 50, and a length of 0 becomes 4.
    const int w = std::clamp(column.width, DATALISTVIEW2::kMinChars, DATALISTVIEW2::kMaxChars);
    int contents = 0;
    if (column.fieldSpec.valType == 'C' || column.fieldSpec.valType == 'M')
        contents =
            (view->stringWidth(kUpperSample) + kLowerWeight * view->stringWidth(kLowerSample) +
             view->stringWidth(kDigitSample)) *
            w / kSampleLength;
    else
        contents = view->stringWidth(kDigitSample) * w / 10;
    const int caption = view->stringWidth(QString::fromStdString(column.caption));
    // A 40-pixel caption over 70 pixels of contents gives 90 pixels; a 100-pixel caption gives
    // 115.
    const int pixels = caption > contents ? caption + 15 : contents + 20;
    // Header sections count from 0 and positions from 1.
    view->header()->resizeSection(position - 1, pixels);
    column.width = w;
    return w;
}

DATALISTVIEW2::DATALISTVIEW2(QWidget* owner) : QTreeWidget(owner)
{
    setRootIsDecorated(false);
    header()->setStretchLastSection(false);
}

int DATALISTVIEW2::stringWidth(const QString& text) const
{
    return measure_ ? measure_(text) : QFontMetrics(font()).horizontalAdvance(text);
}

int DATALISTVIEW2::columnWidthPixels(int position) const
{
    return header()->sectionSize(position - 1);
}

void DATALISTVIEW2::AUTOLAYOUT_()
{
    if (!server_)
        return;
    ++layouts_;
    // Painting is held off while the columns are torn down and rebuilt, then turned back on at the
    // end.
    setUpdatesEnabled(false);
    clear();
    columns_.clear();
    setColumnCount(0);
    const int count = server_->FCOUNT();
    QStringList captions;
    std::vector<LISTVIEWCOLUMN> added;
    for (int n = 1; n <= count; ++n) {
        const std::optional<DataFieldSpec> field = server_->DATAFIELD(n);
        // Fields without a spec get no column, so column positions can differ from field numbers.
        if (!field)
            continue;
        LISTVIEWCOLUMN column;
        column.width = field->length;
        column.fieldSpec = *field;
        column.caption = properCase(field->caption);
        added.push_back(column);
        captions << QString::fromStdString(column.caption);
    }
    // The sections must exist before CALCULATENEWWIDTH resizes them. Sizing runs on the copies, so
    // columns_ receives the clamped widths.
    setColumnCount(static_cast<int>(added.size()));
    setHeaderLabels(captions);
    for (std::size_t i = 0; i < added.size(); ++i)
        CALCULATENEWWIDTH(added[i], static_cast<int>(i) + 1, this);
    columns_ = std::move(added);
    setUpdatesEnabled(true);
}

std::shared_ptr<QFont> DATALISTVIEW2::FONT(std::shared_ptr<QFont> font, bool /*rescale*/)
{
    // Only the same shared object skips the rebuild; an equal font in another object still
    // rebuilds.
    if (font == listFont_)
        return listFont_;
    listFont_ = std::move(font);
    setFont(listFont_ ? *listFont_ : fw::defaultGuiFont());
    AUTOLAYOUT_();
    if (server_)
        viewport()->update();
    return listFont_;
}
