// DATALISTVIEW2: a list view that shows the records of a data server in
// one column per field and sizes its columns from the fields.
//
// Each column gets the field's caption in proper case and a width in
// characters (the field's length, clamped to 4..50), turned into pixels with
// the view's font on sample texts: text and memo fields (type "C" or "M")
// by (S(upper) + 5 S(lower) + S(digits)) x w / 172, others by S(digits) x
// w / 10 (whole-number division). A caption wider than that gives the
// caption plus 15 pixels, otherwise the contents plus 20 pixels. A change
// of font rebuilds and re-measures the columns.
#pragma once

#include "ui/textlayout.h"

#include <QFont>
#include <QTreeWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One field of a data server.
struct DataFieldSpec {
    std::string caption; // the hyperlabel's caption
    int length = 0;      // width in characters
    char valType = 'C';  // C text, M memo, N number, D date, L logical
};

class DataServer {
public:
    virtual ~DataServer() = default;
    virtual int FCOUNT() const = 0;
    // Field n (from 1); nullopt for a field without a data field object.
    virtual std::optional<DataFieldSpec> DATAFIELD(int n) const = 0;
};

// One column of the view.
struct LISTVIEWCOLUMN {
    int width = 0; // in characters
    std::string caption;
    DataFieldSpec fieldSpec;
};

class DATALISTVIEW2;

// Sizes list-view column position - 1 of view; returns the clamped width
// in characters (also stored in the column). Without a view: 0.
int CALCULATENEWWIDTH(LISTVIEWCOLUMN& column, int position, DATALISTVIEW2* view);

class DATALISTVIEW2 : public QTreeWidget {
public:
    static constexpr int kMinChars = 4;
    static constexpr int kMaxChars = 50;

    explicit DATALISTVIEW2(QWidget* owner = nullptr);

    void setServer(DataServer* server) { server_ = server; }
    DataServer* SERVER() const { return server_; }
    // Rebuilds every column from the server; nothing without a server.
    void AUTOLAYOUT_();
    // Sets the list font (nullptr: the standard GUI font) and rebuilds the
    // columns; the same font object again changes nothing.
    std::shared_ptr<QFont> FONT(std::shared_ptr<QFont> font, bool rescale = false);
    std::shared_ptr<QFont> FONT() const { return listFont_; }

    const std::vector<LISTVIEWCOLUMN>& columns() const { return columns_; }
    int columnWidthPixels(int position) const; // position from 1
    int layouts() const { return layouts_; }   // how often the columns were rebuilt

    // Width of a text in the view's font; tests may replace it.
    int stringWidth(const QString& text) const;
    void setMeasure(TextMeasure measure) { measure_ = std::move(measure); }

private:
    DataServer* server_ = nullptr;
    std::shared_ptr<QFont> listFont_;
    std::vector<LISTVIEWCOLUMN> columns_;
    TextMeasure measure_;
    int layouts_ = 0;
};
