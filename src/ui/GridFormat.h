#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

class QTableView;

namespace kinmora {

class RecordsetModel;

// How a grid's header is set up: a format string of captions separated by "|" (each may start
// with "^" centred, "<" left or ">" right), the number of columns, the header height and the
// column widths, in twips.
struct GridFormat
{
    QString format;
    int columns = 0;
    std::vector<int> widthsTwips;
    int headerHeightTwips = 300;

    // The captions of the format string without their alignment marks.
    QStringList captions() const;
};

// Read-only rows chosen whole, one at a time, row heights and the row header in twips.
void configureGrid(QTableView* grid, int rowHeightTwips = 255);
// Binds the model to the grid, empties it and writes the header; then sizes the columns.
void applyGridFormat(QTableView* grid, RecordsetModel* model, const GridFormat& format);
// The column widths alone, again after new rows are bound (a reset model forgets them).
void setColumnWidthsTwips(QTableView* grid, const std::vector<int>& widthsTwips);

} // namespace kinmora
